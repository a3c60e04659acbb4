// The image files and block devices behind the drives. The program's first
// transfer that reaches a drive looks the drive up in the drive table and
// places its volume (the whole file, or a primary partition of the master
// boot sector at its start); that place is kept until the program ends. A
// command's first transfer opens the file, and the transfers after it, up to
// the disk reset that ends the load or save, find it by the drive number.
// Each checks that its sectors lie inside the volume or the disk and moves
// them with positioned reads or writes. Writes are synced by the disk reset,
// not by each call. A failed transfer closes its file, so that a disk swapped
// or an image repaired meanwhile is what a Retry reads; the volume stays
// where the program found it. A disk that cannot be reached raises the
// critical error DOS would raise; a request that no disk could satisfy fails
// at once.
#include "pc/linux/disk_image.h"

#include "pc/crit_hook.h"
#include "pc/linux/drive_map.h"
#include "pc/drive_value.h"
#include "pc/linux/fault.h"
#include "pc/linux/image_cache.h"
#include "pc/linux/stand_in.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// One try at a transfer: error 0 on success; otherwise the critical error it
// calls for, or -1 when the call fails at once.
struct Attempt {
    int error = 0;
    int crit = -1;
};

Attempt at_once(int error) { return {error, -1}; }

bool write_protected(int error) { return error == EROFS || error == EACCES || error == EPERM; }

Attempt open_failure(int error, DiskDirection direction) {
    if (direction == DiskDirection::write && write_protected(error))
        return {error, CRIT_WRITE_PROTECT};
    return {error, CRIT_NOT_READY};
}

Attempt write_failure(int error) { return {error, disk_write_crit(error)}; }

// Moves length bytes at offset in as many pieces as the system needs.
Attempt move_bytes(int fd, DiskDirection direction, uint8_t* buffer, uint64_t length,
                   uint64_t offset) {
    const bool reading = direction == DiskDirection::read;
    uint64_t done = 0;
    while (done < length) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(length - done, 1u << 30));
        const off_t at = static_cast<off_t>(offset + done);
        int error = fault_check(reading ? FaultOp::read : FaultOp::write);
        ssize_t moved = -1;
        if (error == 0) {
            moved = reading ? pread(fd, buffer + done, piece, at)
                            : pwrite(fd, buffer + done, piece, at);
            if (moved < 0 && errno == EINTR) continue;
            if (moved < 0) error = errno;
        }
        if (moved < 0) return reading ? Attempt{error, CRIT_READ_FAULT} : write_failure(error);
        // The file ended early: it shrank since its size was taken.
        if (moved == 0) return reading ? at_once(ENXIO) : Attempt{ENOSPC, CRIT_WRITE_FAULT};
        done += static_cast<uint64_t>(moved);
    }
    return {};
}

// Where the drive's volume lies on its file, worked out once: the whole file,
// or the partition that the master boot sector at its start names. fd is the
// volume's file, open.
Attempt place_volume(DriveImage& d, int fd, uint64_t file_sectors) {
    d.has_volume = true;
    d.volume_first = 0;
    d.volume_count = UINT64_MAX;
    if (d.partition != 0) {
        d.has_volume = false;
        if (file_sectors > 0) {
            uint8_t boot_sector[sector_bytes];
            const Attempt read_boot =
                move_bytes(fd, DiskDirection::read, boot_sector, sector_bytes, 0);
            if (read_boot.error != 0) return read_boot;
            d.has_volume =
                mbr_partition(boot_sector, d.partition, d.volume_first, d.volume_count);
        }
    }
    d.placed = true;
    return {};
}

// What one call asks for: count sectors from first_sector of the area.
struct Request {
    DiskArea area;
    DiskDirection direction;
    uint64_t first_sector;
    uint64_t count;
    uint8_t* buffer;
};

// The request over file, one of d's, open.
Attempt attempt_on(DriveImage& d, ImageFile& file, const Request& r) {
    const bool reading = r.direction == DiskDirection::read;
    // The size is taken once after the open: an image may have shrunk or
    // grown since the last disk reset.
    if (file.size < 0) {
        const off_t end = lseek(file.fd, 0, SEEK_END);
        if (end < 0) return {errno, reading ? CRIT_READ_FAULT : CRIT_WRITE_FAULT};
        file.size = end;
    }
    // A last sector the file does not hold in full is not a sector of the disk.
    const uint64_t file_sectors = static_cast<uint64_t>(file.size) / sector_bytes;
    // The volume is placed at the program's first transfer to the drive,
    // whatever that reaches, and stays there: a save that begins by writing
    // a new partition table, and the commands after it, still find the volume
    // where the old one put it. An empty image places nothing yet.
    if (!d.placed && file_sectors > 0) {
        const Attempt placed = place_volume(d, file.fd, file_sectors);
        if (placed.error != 0) return placed;
    }
    uint64_t base = 0;
    uint64_t sectors = file_sectors;
    if (r.area == DiskArea::volume) {
        if (!d.placed || !d.has_volume || d.volume_first >= file_sectors) return at_once(ENXIO);
        base = d.volume_first;
        sectors = std::min(d.volume_count, file_sectors - d.volume_first);
    }
    if (r.first_sector > sectors || r.count > sectors - r.first_sector) return at_once(ENXIO);
    if (r.count == 0) return {};
    if (!reading) image_file_written(file, d.drive);
    return move_bytes(file.fd, r.direction, r.buffer, r.count * sector_bytes,
                      (base + r.first_sector) * sector_bytes);
}

// The record of drive, made now from the drive table when it has none yet.
// Null with the error when the drive has no disk to transfer at all.
DriveImage* drive_image(int drive, int& error) {
    DriveImage* known = image_cache_find(drive);
    // Within a command the drive's open file is all it takes.
    if (known != nullptr && (known->volume.fd >= 0 || known->disk.fd >= 0)) return known;
    const DriveMap map = drive_map(drive);
    // The same entry of the drive table: the volume stays where it was found.
    // One that names another disk now makes a drive of its own.
    if (known != nullptr) {
        const bool same = (map.kind == DriveKind::image || map.kind == DriveKind::missing) &&
                          map.path == known->volume.path && map.partition == known->partition;
        if (same) return known;
        image_cache_forget(drive);
    }
    if (map.kind == DriveKind::none || map.kind == DriveKind::directory) {
        error = map.kind == DriveKind::none ? ENODEV : ENOTBLK;
        return nullptr;
    }
    DriveImage d;
    d.partition = map.partition;
    d.volume.path = map.path;
    // The disk behind a partition of an image is the image itself; that of a
    // partition device its parent disk.
    if (map.partition == 0) {
        std::string behind = disk_behind(map.path).path;
        if (behind != map.path) d.disk.path = std::move(behind);
    }
    return &image_cache_add(drive, std::move(d));
}

Attempt attempt(int drive, const Request& r) {
    int error = 0;
    DriveImage* d = drive_image(drive, error);
    if (d == nullptr) return at_once(error);
    ImageFile& file = image_file_of(*d, r.area);
    if (image_file_open(*d, file, r.direction == DiskDirection::write, error) < 0) {
        // Nothing is known of the drive yet: a Retry reads the table again,
        // as the user may have put the disk in meanwhile. A drive a save has
        // locked keeps the file it locked.
        if (!d->placed && !d->locked) image_cache_forget(drive);
        return open_failure(error, r.direction);
    }
    const Attempt a = attempt_on(*d, file, r);
    if (a.error != 0) image_file_drop(*d, file);
    return a;
}

} // namespace

DiskOutcome disk_transfer(int drive, DiskArea area, DiskDirection direction,
                          uint64_t first_sector, uint64_t count, uint8_t* buffer) {
    const int saved_errno = errno;
    const Request request{area, direction, first_sector, count, buffer};
    for (;;) {
        const Attempt a = attempt(drive, request);
        if (a.error == 0) {
            errno = saved_errno;
            return {};
        }
        if (a.crit < 0) {
            errno = a.error;
            return {a.error, -1};
        }
        if (!crit_hook_raise(static_cast<uint16_t>(a.crit), crit_disk_device(drive)))
            return {errno, a.crit};
    }
}

uint16_t disk_write_crit(int error) {
    return write_protected(error) ? CRIT_WRITE_PROTECT : CRIT_WRITE_FAULT;
}

ImageFile& image_file_of(DriveImage& d, DiskArea area) {
    return area == DiskArea::disk && !d.disk.path.empty() ? d.disk : d.volume;
}
