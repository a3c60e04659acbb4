// The file-size limit of the process (RLIMIT_FSIZE) against a run of sectors
// of an image file: a write that reaches past it fails with EFBIG after the
// bytes before the limit were written, so the run is measured first. A block
// device has no such limit. The volume's place on its file is found the way
// every transfer finds it, by a transfer of no sectors.
#include "pc/disk_write_limit.h"

#include "pc/linux/disk_image.h"
#include "pc/linux/image_cache.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

bool within(const ImageFile& file, uint64_t end, rlim_t limit) {
    struct stat st;
    if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
    return end <= limit;
}

} // namespace

bool disk_writes_fit(int16_t drive, int32_t sector, int32_t count) {
    const int saved_errno = errno;
    struct rlimit limit {};
    if (count <= 0 || getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    const uint64_t first = sector < 0 ? 0 : static_cast<uint64_t>(sector);
    const uint64_t logical = static_cast<uint64_t>(sector < 0 ? count - 1 : count);
    bool fits = true;
    if (sector < 0) {
        // The master boot sector is the disk's first: it reaches byte 512.
        disk_transfer(drive, DiskArea::disk, DiskDirection::write, 0, 0, nullptr);
        DriveImage* d = image_cache_find(drive);
        if (d != nullptr)
            fits = within(image_file_of(*d, DiskArea::disk), sector_bytes, limit.rlim_cur);
    }
    if (fits && logical > 0) {
        disk_transfer(drive, DiskArea::volume, DiskDirection::write, first, 0, nullptr);
        DriveImage* d = image_cache_find(drive);
        if (d != nullptr && d->placed && d->has_volume)
            fits = within(d->volume, (d->volume_first + first + logical) * sector_bytes,
                          limit.rlim_cur);
    }
    errno = fits ? saved_errno : EFBIG;
    return fits;
}
