// The disk behind a drive as one of several programs that may use it: where
// its volume lies against the disk's first sector, from the drive table and
// the place the disk services found for the volume; and the lock a save
// holds, an flock of the very descriptor the save reads and writes the
// volume through, which the disk reset closes and so lets go.
#include "pc/shared_disk.h"

#include "pc/linux/disk_image.h"
#include "pc/linux/drive_map.h"
#include "pc/linux/image_cache.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names of the disk beyond the one fd is open on, locked after it: the
// parent disk of a partition device. The descriptors opened for it go into
// opened. False when a name that must be locked cannot be.
bool lock_other_names(int fd, std::vector<int>& opened) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (!S_ISBLK(st.st_mode)) return true;
    char node[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(self.c_str(), node, sizeof node - 1);
    if (n <= 0) return false;
    node[n] = '\0';
    const DiskBehind behind = disk_behind(node);
    if (behind.path == node) return true;
    // Only a disk is opened: a parent that is no block device is none.
    if (stat(behind.path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return false;
    const int parent = open(behind.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (parent < 0) return false;
    opened.push_back(parent);
    while (flock(parent, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

} // namespace

bool volume_at_disk_start(int16_t drive) {
    const int saved_errno = errno;
    const DriveMap map = drive_map(drive);
    bool at_start = false;
    if (map.kind == DriveKind::image || map.kind == DriveKind::missing) {
        if (map.partition == 0) {
            at_start = disk_behind(map.path).volume_start == 0;
        } else {
            // A partition lies where the drive's first transfer found it
            // (one that starts at sector 0 overlaps the table). Not placed
            // yet, it is taken for a partition after the table, as the
            // question asks nothing of the disk.
            const DriveImage* d = image_cache_find(drive);
            at_start = d != nullptr && d->placed && d->has_volume && d->volume_first == 0;
        }
    }
    errno = saved_errno;
    return at_start;
}

void disk_lock(int16_t drive) {
    const int saved_errno = errno;
    image_cache_lock(drive, &lock_other_names);
    errno = saved_errno;
}
