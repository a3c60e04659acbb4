// The programs the build made, for the tests that run them.
#pragma once
#include <string>
#include <unistd.h>

inline const std::string trelvox_binary = TRELVOX_BUILD_DIR "/trelvox";

// Whether path names a program this process can run.
inline bool have_binary(const std::string& path = trelvox_binary) {
    return access(path.c_str(), X_OK) == 0;
}
