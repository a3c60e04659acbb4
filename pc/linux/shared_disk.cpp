// The disk behind a drive as one of several programs that may use it: where
// its volume lies against the disk's first sector, from the drive table and
// the place the disk services found for the volume; and the lock a save
// holds, an flock of its own open file on the image or device, kept with the
// disk services' open files so that the disk reset closes it and so lets it go.
#include "pc/shared_disk.h"

#include "pc/linux/disk_image.h"
#include "pc/linux/drive_map.h"
#include "pc/linux/image_cache.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void lock_file(const std::string& path) {
    struct stat st;
    // Only a disk is locked: a FIFO or a terminal is no drive's disk, and
    // opening one could wait or do things of its own.
    if (stat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) return;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return;
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    image_cache_hold(fd);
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
    const DriveMap map = drive_map(drive);
    if (map.kind == DriveKind::image) {
        lock_file(map.path);
        const DiskBehind behind = disk_behind(map.path);
        if (behind.path != map.path) lock_file(behind.path);
    }
    errno = saved_errno;
}
