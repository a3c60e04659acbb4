// The drive table, read from the environment at every call. The disk
// services read it at a drive's first transfer of a load or save.
#include "pc/drive_map.h"

#include <cstdlib>
#include <sys/stat.h>

DriveMap drive_map(int drive) {
    DriveMap m;
    if (drive < 0 || drive > 25) return m;
    char var[] = "DRIVE_A";
    var[6] = static_cast<char>('A' + drive);
    const char* value = std::getenv(var);
    std::string path;
    if (value != nullptr && *value != '\0') {
        path = value;
    } else if (drive == 0) {
        path = "/dev/fd0";
    } else if (drive == 1) {
        path = "/dev/fd1";
    } else {
        return m;
    }
    // A trailing @1 to @4 names a primary partition; any other @ is part of the name.
    size_t at = path.rfind('@');
    if (at != std::string::npos && at + 2 == path.size() && path[at + 1] >= '1' &&
        path[at + 1] <= '4') {
        m.partition = path[at + 1] - '0';
        path.resize(at);
    }
    m.path = path;
    struct stat st;
    if (stat(m.path.c_str(), &st) != 0) {
        m.kind = DriveKind::missing;
    } else if (S_ISDIR(st.st_mode)) {
        m.kind = m.partition == 0 ? DriveKind::directory : DriveKind::none;
    } else {
        m.kind = DriveKind::image;
    }
    return m;
}
