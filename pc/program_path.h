// Where the running program's file lives: DOS hands a program its own full
// path behind the environment, which is how a program finds the data files
// installed beside it.
#pragma once

// The directory of the running program's file, without a separator at its
// end, or "" when it cannot be told.
const char* program_directory();

// Whether a file (not a directory) lies at path, a data file beside the
// program for instance.
bool file_exists(const char* path);
