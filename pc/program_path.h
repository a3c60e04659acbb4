// Where the running program's file lives: DOS hands a program its own full
// path behind the environment, which is how a program finds the data files
// installed beside it.
#pragma once
#include <string>

// The directory of the running program's file, or "" when it cannot be told.
std::string program_directory();
