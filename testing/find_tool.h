// The host tools that tests run (mkfs.fat, mcopy, qemu-system-i386), found on
// PATH or in the system directories that a test's PATH may lack.
#pragma once
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

// The tool's full path, or "" when it is not installed.
inline std::string find_tool(const std::string& name) {
    std::string dirs = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    dirs += ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::stringstream ss(dirs);
    std::string dir;
    while (std::getline(ss, dir, ':'))
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    return "";
}
