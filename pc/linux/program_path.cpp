// The running program's own directory, from the link the kernel keeps for it.
#include "pc/program_path.h"

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

const char* program_directory() {
    static const std::string dir = [] {
        char path[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) return std::string();
        std::string p(path, static_cast<size_t>(n));
        size_t slash = p.rfind('/');
        return slash == std::string::npos ? std::string() : p.substr(0, slash);
    }();
    return dir.c_str();
}

bool file_exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}
