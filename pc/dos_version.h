// The DOS version query: the major version the program sees. It decides which
// form of the absolute disk services the program uses.
#pragma once

int dos_version_major();
