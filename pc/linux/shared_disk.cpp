// The disk behind a drive as one of several programs that may use it: where
// its volume lies against the disk's first sector, from the drive table and
// the place the disk services found for the volume; and the lock a save
// holds on every name of the disk, taken by the disk services through the
// very descriptor the save reads and writes the volume through, and let go
// by the disk reset.
#include "pc/shared_disk.h"

#include "pc/linux/disk_image.h"
#include "pc/linux/drive_map.h"
#include "pc/linux/image_cache.h"

#include <cerrno>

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
    image_cache_lock(drive);
    errno = saved_errno;
}
