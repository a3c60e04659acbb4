#pragma once

// "1.0.0": the version the build was made as.
const char* trelvox_version();
// Where the installed copy of tvhelp.txt lives.
const char* trelvox_help_dir();
