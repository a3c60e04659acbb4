// The drive table, read from the environment at every call. The disk
// services read it at a drive's first transfer of a load or save.
#include "pc/linux/drive_map.h"

#include "pc/drive_value.h"

#include <cstdlib>
#include <sys/stat.h>

DriveMap drive_map(int drive) {
    DriveMap m;
    if (drive < 0 || drive > 25) return m;
    char var[] = "DRIVE_A";
    var[6] = static_cast<char>('A' + drive);
    const char* value = drive_value(drive, std::getenv(var));
    if (value == nullptr) return m;
    size_t path_length = 0;
    m.partition = drive_partition(value, path_length);
    m.path.assign(value, path_length);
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
