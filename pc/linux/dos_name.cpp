// DOS file names on the host. DOS accepts "\" and "/" alike and does not care
// about the case of a name; the host does. So a name is taken as written when
// it exists, and otherwise walked one directory at a time, each component
// matched against the directory's entries without regard to case. A drive
// letter stands for the directory its DRIVE_X variable names; when that
// directory is gone, the drive is "not ready", as a floppy drive without its
// disk, and the critical-error handler decides whether to try again. That
// directory is the drive's root, and the root of a DOS drive has no parent.
#include "pc/linux/dos_name.h"

#include "pc/crit_hook.h"
#include "pc/linux/drive_map.h"
#include "pc/linux/stand_in.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// DOS folds the ASCII letters only: a and A are one letter, and a byte
// above 127 matches only itself.
bool same_ignoring_case(const char* a, const char* b) {
    auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    for (; *a != '\0' && fold(*a) == fold(*b); ++a, ++b) {
    }
    return fold(*a) == fold(*b);
}

// The drive's directory, with the retry loop of a drive that is not ready.
int drive_directory(int drive, std::string& dir) {
    for (;;) {
        DriveMap m = drive_map(drive);
        if (m.kind == DriveKind::directory) {
            dir = m.path;
            return 0;
        }
        if (m.kind != DriveKind::missing) return ENOENT;
        if (!crit_hook_raise(CRIT_NOT_READY, crit_disk_device(drive))) return errno;
    }
}

} // namespace

std::string dos_match_entry(const std::string& dir, const std::string& component) {
    if (exists(dir + "/" + component)) return component;
    std::string found = component;
    if (DIR* d = opendir(dir.empty() ? "/" : dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (same_ignoring_case(e->d_name, component.c_str())) {
                found = e->d_name;
                break;
            }
        }
        closedir(d);
    }
    return found;
}

int dos_resolve_name(const char* name, DosName& out) {
    out = DosName{};
    if (name == nullptr) return EFAULT;
    const char* rest = name;
    // Where the walk starts: "" is the host root, "." the current directory.
    std::string cur = ".";
    const bool on_drive = ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':';
    if (on_drive) {
        out.drive = (name[0] | 0x20) - 'a';
        int err = drive_directory(out.drive, cur);
        if (err != 0) return err;
        while (cur.size() > 1 && cur.back() == '/') cur.pop_back();
        if (cur == "/") cur.clear();
        rest = name + 2;
    } else if (is_separator(name[0])) {
        cur.clear();
    }
    if (*rest == '\0') return ENOENT;

    std::string walked = cur;
    // On a drive the walk is the DOS one: the root of a drive has no parent,
    // so ".." there stays at the root and no name leaves the drive's
    // directory. Each entry is where walked ended before a component.
    std::vector<size_t> below_root;
    const char* p = rest;
    while (*p != '\0') {
        while (is_separator(*p)) ++p;
        const char* start = p;
        while (*p != '\0' && !is_separator(*p)) ++p;
        if (p == start) break;
        std::string component(start, static_cast<size_t>(p - start));
        if (on_drive && component == ".") continue;
        if (on_drive && component == "..") {
            if (!below_root.empty()) {
                walked.resize(below_root.back());
                below_root.pop_back();
            }
            continue;
        }
        below_root.push_back(walked.size());
        if (component != "." && component != "..") component = dos_match_entry(walked, component);
        walked += "/" + component;
    }
    // A trailing separator asks for a directory; keep it for the system to judge.
    if (is_separator(rest[std::strlen(rest) - 1])) walked += '/';
    out.path = walked.empty() ? "/" : walked;
    return 0;
}
