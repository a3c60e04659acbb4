// The image files and block devices behind the drives. Every transfer takes
// the file from the cache of open images (opening it on the first call after
// a disk reset), finds the volume (the whole file, or a primary partition of
// the master boot sector at its start), checks that the sectors lie inside it
// and moves them with positioned reads or writes. Writes are synced by the
// disk reset that ends a load or save, not by each call. A failed transfer
// drops the file from the cache, so that a disk swapped or an image repaired
// meanwhile is what a Retry sees. A disk that cannot be reached raises the
// critical error DOS would raise; a request that no disk could satisfy fails
// at once.
#include "pc/disk_image.h"

#include "pc/crit_hook.h"
#include "pc/drive_map.h"
#include "pc/fault.h"
#include "pc/image_cache.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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

uint32_t little_endian_32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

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

// The transfer over the open file fd.
Attempt attempt_on(int fd, int drive, int partition, DiskDirection direction,
                   uint64_t first_sector, uint64_t count, uint8_t* buffer) {
    const bool reading = direction == DiskDirection::read;
    // The size is taken once after the open: an image may have shrunk or
    // grown since the last disk reset.
    int64_t end = image_cache_size(fd);
    if (end < 0) {
        end = lseek(fd, 0, SEEK_END);
        if (end < 0) return {errno, reading ? CRIT_READ_FAULT : CRIT_WRITE_FAULT};
        image_cache_set_size(fd, end);
    }
    // A last sector the file does not hold in full is not a sector of the disk.
    uint64_t sectors = static_cast<uint64_t>(end) / sector_bytes;
    uint64_t base = 0;
    if (partition != 0) {
        if (sectors == 0) return at_once(ENXIO);
        uint8_t boot_sector[sector_bytes];
        Attempt read_boot = move_bytes(fd, DiskDirection::read, boot_sector, sector_bytes, 0);
        if (read_boot.error != 0) return read_boot;
        uint64_t part_first = 0;
        uint64_t part_count = 0;
        if (!mbr_partition(boot_sector, partition, part_first, part_count) || part_first >= sectors)
            return at_once(ENXIO);
        base = part_first;
        sectors = std::min(part_count, sectors - part_first);
    }
    if (first_sector > sectors || count > sectors - first_sector) return at_once(ENXIO);
    if (count == 0) return {};
    if (!reading) image_cache_written(fd, drive);
    return move_bytes(fd, direction, buffer, count * sector_bytes,
                      (base + first_sector) * sector_bytes);
}

Attempt attempt(const std::string& path, int drive, int partition, DiskDirection direction,
                uint64_t first_sector, uint64_t count, uint8_t* buffer) {
    int error = 0;
    const int fd = image_cache_open(path, direction == DiskDirection::write, error);
    if (fd < 0) return open_failure(error, direction);
    const Attempt a = attempt_on(fd, drive, partition, direction, first_sector, count, buffer);
    if (a.error != 0) image_cache_drop(fd);
    return a;
}

bool read_number(const std::string& file, uint64_t& value) {
    FILE* f = std::fopen(file.c_str(), "r");
    if (f == nullptr) return false;
    unsigned long long n = 0;
    const bool ok = std::fscanf(f, "%llu", &n) == 1;
    std::fclose(f);
    if (ok) value = n;
    return ok;
}

std::string real_path(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::string();
    std::string result = real;
    std::free(real);
    return result;
}

} // namespace

DiskOutcome disk_transfer(int drive, DiskArea area, DiskDirection direction,
                          uint64_t first_sector, uint64_t count, uint8_t* buffer) {
    const int saved_errno = errno;
    for (;;) {
        // Read the table again on every try: the user may have put the disk in.
        // A path held open already is an image, without looking at it again.
        DriveMap map = drive_map_named(drive);
        if (map.kind == DriveKind::none || !image_cache_holds(map.path)) map = drive_map(drive);
        if (map.kind == DriveKind::none || map.kind == DriveKind::directory) {
            const int error = map.kind == DriveKind::none ? ENODEV : ENOTBLK;
            errno = error;
            return {error, -1};
        }
        std::string path = map.path;
        int partition = map.partition;
        if (area == DiskArea::disk) {
            // The disk behind a partition of an image is the image itself.
            if (partition == 0) path = disk_behind(path).path;
            partition = 0;
        }
        const Attempt a = attempt(path, drive, partition, direction, first_sector, count, buffer);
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

bool mbr_partition(const uint8_t* boot_sector, int n, uint64_t& first, uint64_t& count) {
    if (n < 1 || n > 4) return false;
    if (boot_sector[510] != 0x55 || boot_sector[511] != 0xAA) return false;
    const uint8_t* entry = boot_sector + 446 + 16 * (n - 1);
    const uint32_t entry_first = little_endian_32(entry + 8);
    const uint32_t entry_count = little_endian_32(entry + 12);
    if (entry[4] == 0 || entry_count == 0) return false;
    first = entry_first;
    count = entry_count;
    return true;
}

bool sysfs_partition(const std::string& entry, std::string& parent_name, uint64_t& start) {
    uint64_t number = 0;
    uint64_t first = 0;
    if (!read_number(entry + "/partition", number) || !read_number(entry + "/start", first))
        return false;
    // A partition's directory sits inside its disk's.
    const std::string parent = real_path(entry + "/..");
    const size_t slash = parent.rfind('/');
    if (slash == std::string::npos || slash + 1 >= parent.size()) return false;
    parent_name = parent.substr(slash + 1);
    start = first;
    return true;
}

DiskBehind disk_behind(const std::string& path) {
    DiskBehind behind{path, 0};
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return behind;
    const std::string entry = "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                              std::to_string(minor(st.st_rdev));
    std::string parent;
    uint64_t start = 0;
    if (!sysfs_partition(entry, parent, start)) return behind;
    // The disk's node lives beside the partition's: /dev/sdb1 -> /dev/sdb.
    std::string node = real_path(path);
    if (node.empty()) node = path;
    behind.path = node.substr(0, node.rfind('/') + 1) + parent;
    behind.volume_start = start;
    return behind;
}
