// Path split and merge as the DOS C libraries have them: a path is cut into
// drive, directory, base name and extension, each held to what a DOS name can
// carry, and joined again.
#include "pc/path_split.h"

#include <cstring>
#include <string>

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

void put(char* out, int size, const std::string& part) {
    if (out == nullptr) return;
    size_t n = part.size() < static_cast<size_t>(size - 1) ? part.size() : static_cast<size_t>(size - 1);
    std::memcpy(out, part.data(), n);
    out[n] = '\0';
}

} // namespace

int fnsplit(const char* path, char* drive, char* dir, char* name, char* ext) {
    if (path == nullptr) path = "";
    while (*path == ' ') ++path;
    std::string rest(path, strnlen(path, path_max));
    int flags = 0;
    std::string d;
    if (rest.size() >= 2 && rest[1] == ':') {
        d = rest.substr(0, 2);
        rest.erase(0, 2);
        flags |= DRIVE;
    }
    std::string directory;
    size_t sep = rest.find_last_of("\\/");
    if (sep != std::string::npos) {
        directory = rest.substr(0, sep + 1);
        rest.erase(0, sep + 1);
    }
    if (rest == "." || rest == "..") {
        directory += rest;
        rest.clear();
    }
    if (!directory.empty()) flags |= DIRECTORY;
    std::string e;
    size_t dot = rest.rfind('.');
    if (dot != std::string::npos) {
        e = rest.substr(dot);
        rest.erase(dot);
        flags |= EXTENSION;
    }
    if (!rest.empty()) flags |= FILENAME;
    if ((rest + e).find_first_of("*?") != std::string::npos) flags |= WILDCARDS;
    put(drive, path_drive_size, d);
    put(dir, path_dir_size, directory);
    put(name, path_name_size, rest);
    put(ext, path_ext_size, e);
    return flags;
}

void fnmerge(char* path, const char* drive, const char* dir, const char* name, const char* ext) {
    if (path == nullptr) return;
    std::string out;
    if (drive != nullptr && drive[0] != '\0') {
        out += drive[0];
        out += ':';
    }
    if (dir != nullptr && dir[0] != '\0') {
        out += dir;
        if (!is_separator(out.back())) out += '\\';
    }
    if (name != nullptr) out += name;
    if (ext != nullptr) out += ext;
    put(path, path_max + 1, out);
}
