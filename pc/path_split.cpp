// Path split and merge as the DOS C libraries have them: a path is cut into
// drive, directory, base name and extension, each held to what a DOS name can
// carry, and joined again; and the test of whether a name is one a DOS
// directory could hold at all.
#include "pc/path_split.h"

#include <cstring>

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// A piece of the path: the characters from begin up to end.
struct Part {
    const char* begin;
    const char* end;
    size_t size() const { return static_cast<size_t>(end - begin); }
    bool is(const char* s) const { return size() == std::strlen(s) && std::memcmp(begin, s, size()) == 0; }
};

void put(char* out, int size, Part part) {
    if (out == nullptr) return;
    size_t n = part.size() < static_cast<size_t>(size - 1) ? part.size() : static_cast<size_t>(size - 1);
    std::memcpy(out, part.begin, n);
    out[n] = '\0';
}

bool has_wildcard(Part p) {
    for (const char* c = p.begin; c != p.end; c++)
        if (*c == '*' || *c == '?') return true;
    return false;
}

bool is_name_char(unsigned char c) {
    return c > 0x20 && c < 0x7F && std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

} // namespace

bool fits_83(const char* name) {
    int base = 0;
    int ext = -1;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '.') {
            if (ext >= 0 || base == 0) return false;
            ext = 0;
        } else if (!is_name_char(static_cast<unsigned char>(*p))) {
            return false;
        } else if (ext >= 0) {
            if (++ext > 3) return false;
        } else if (++base > 8) {
            return false;
        }
    }
    return base > 0 && ext != 0;
}

bool path_name_fits_83(const char* path) {
    if (path == nullptr) return false;
    const char* name = path[0] != '\0' && path[1] == ':' ? path + 2 : path;
    for (const char* c = name; *c != '\0'; c++)
        if (is_separator(*c)) name = c + 1;
    return fits_83(name);
}

int fnsplit(const char* path, char* drive, char* dir, char* name, char* ext) {
    if (path == nullptr) path = "";
    while (*path == ' ') ++path;
    Part rest{path, path + strnlen(path, path_max)};
    int flags = 0;
    Part d{rest.begin, rest.begin};
    if (rest.size() >= 2 && rest.begin[1] == ':') {
        d.end = rest.begin + 2;
        rest.begin += 2;
        flags |= DRIVE;
    }
    Part directory{rest.begin, rest.begin};
    for (const char* c = rest.begin; c != rest.end; c++)
        if (is_separator(*c)) directory.end = c + 1;
    rest.begin = directory.end;
    if (rest.is(".") || rest.is("..")) {
        directory.end = rest.end;
        rest.begin = rest.end;
    }
    if (directory.size() != 0) flags |= DIRECTORY;
    Part e{rest.end, rest.end};
    for (const char* c = rest.begin; c != rest.end; c++)
        if (*c == '.') e.begin = c;
    if (e.begin != rest.end) {
        rest.end = e.begin;
        flags |= EXTENSION;
    }
    if (rest.size() != 0) flags |= FILENAME;
    if (has_wildcard(rest) || has_wildcard(e)) flags |= WILDCARDS;
    put(drive, path_drive_size, d);
    put(dir, path_dir_size, directory);
    put(name, path_name_size, rest);
    put(ext, path_ext_size, e);
    return flags;
}

void fnmerge(char* path, const char* drive, const char* dir, const char* name, const char* ext) {
    if (path == nullptr) return;
    // Built in a buffer of its own, so that a part may be path itself, and
    // cut at 80 characters.
    char out[4 * (path_max + 1)];
    size_t n = 0;
    auto add = [&](const char* s) {
        for (; s != nullptr && *s != '\0' && n < sizeof out - 1; s++) out[n++] = *s;
    };
    if (drive != nullptr && drive[0] != '\0') {
        out[n++] = drive[0];
        out[n++] = ':';
    }
    if (dir != nullptr && dir[0] != '\0') {
        add(dir);
        if (!is_separator(out[n - 1])) add("\\");
    }
    add(name);
    add(ext);
    out[n] = '\0';
    put(path, path_max + 1, Part{out, out + n});
}
