// The floppy in drive A: as a file or block device on the host. rootsort
// needs very little of it: the boot sector, to be sure the disk has the
// 1.44 MB layout, and the 14 sectors of the root directory, read once and
// written back once. Each transfer moves exactly the bytes asked for or
// counts as failed. The volume's length is taken at the open, so that a
// partition or an image too small for the layout can be refused before any
// sector outside it is written.
#include "floppy_image.h"

#include "pc/drive_value.h"
#include "pc/linux/disk_identity.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 0 to go on, or the errno the operation must fail with.
int fault(const FloppyImage& image, FaultOp op) {
    return image.faults != nullptr ? image.faults->check(op) : 0;
}

bool fail_with(int error) {
    errno = error;
    return false;
}

// pread until all bytes came; a read past the end of the image comes up short.
bool read_at(FloppyImage& image, int64_t offset, int64_t length, uint8_t* buf) {
    if (image.trace != nullptr) image.trace->reads.push_back({offset, length});
    if (int error = fault(image, FaultOp::read)) return fail_with(error);
    int64_t done = 0;
    while (done < length) {
        ssize_t n = pread(image.fd, buf + done, static_cast<size_t>(length - done),
                          static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
        if (image.trace != nullptr) image.trace->bytes_read += n;
    }
    return true;
}

// The bytes the file or device holds.
bool size_of(int fd, int64_t& bytes) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (!S_ISBLK(st.st_mode)) {
        bytes = st.st_size;
        return true;
    }
    uint64_t device_bytes = 0;
    if (ioctl(fd, BLKGETSIZE64, &device_bytes) != 0) return false;
    bytes = static_cast<int64_t>(device_bytes);
    return true;
}

// Where primary partition n starts and how long it is, from the MBR in
// sector 0; the volume is cut where the file or device ends.
bool find_partition(FloppyImage& image, int n) {
    uint8_t mbr[sector_size];
    if (!read_at(image, 0, sector_size, mbr)) return false;
    uint64_t first = 0, count = 0;
    if (!mbr_partition(mbr, n, first, count)) return fail_with(ENXIO);
    image.volume_offset = static_cast<int64_t>(first) * sector_size;
    image.volume_sectors =
        std::clamp<int64_t>(image.volume_sectors - static_cast<int64_t>(first), 0,
                            static_cast<int64_t>(count));
    return true;
}

void close_all(std::vector<int>& fds) {
    for (int fd : fds) close(fd);
    fds.clear();
}

// Whether a write of length bytes at offset into the file open as fd would
// pass the process's file-size limit, which cuts a write short where it
// passes and fails the next one. Only a regular file has the limit.
bool past_size_limit(int fd, int64_t offset, size_t length) {
    struct stat st;
    struct rlimit limit;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY)
        return false;
    return static_cast<uint64_t>(offset) + length > limit.rlim_cur;
}

} // namespace

FloppyDrive drive_a() {
    FloppyDrive drive;
    const char* value = drive_value(0, std::getenv("DRIVE_A"));
    size_t path_length = 0;
    drive.partition = drive_partition(value, path_length);
    drive.path.assign(value, path_length);
    return drive;
}

bool image_open(FloppyImage& image, const FloppyDrive& drive) {
    image.fd = -1;
    image.volume_offset = 0;
    image.volume_sectors = 0;
    if (int error = fault(image, FaultOp::open)) return fail_with(error);
    struct stat st;
    if (stat(drive.path.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
        errno = ENODEV;
        return false;
    }
    int flags = O_RDWR | O_CLOEXEC;
    if (S_ISBLK(st.st_mode)) flags |= O_EXCL; // EBUSY while a file system holds it
    do {
        image.fd = open(drive.path.c_str(), flags);
    } while (image.fd < 0 && errno == EINTR);
    if (image.fd < 0) return false;
    // trelvox's saves take the same lock; one of them may be under way.
    const bool locked = disk_identity_lock(image.fd, image.locks, image.tables);
    int64_t bytes = 0;
    bool found = locked && size_of(image.fd, bytes);
    image.volume_sectors = bytes / sector_size;
    if (found && drive.partition != 0) found = find_partition(image, drive.partition);
    if (!found) {
        int saved = errno;
        close(image.fd);
        image.fd = -1;
        close_all(image.locks);
        errno = saved;
        return false;
    }
    return true;
}

bool image_read(FloppyImage& image, int32_t first, int32_t count, uint8_t* buf) {
    return read_at(image, image.volume_offset + static_cast<int64_t>(first) * sector_size,
                   static_cast<int64_t>(count) * sector_size, buf);
}

bool image_write(FloppyImage& image, int32_t first, int32_t count, const uint8_t* buf) {
    int64_t offset = image.volume_offset + static_cast<int64_t>(first) * sector_size;
    size_t length = static_cast<size_t>(count) * sector_size;
    if (image.trace != nullptr)
        image.trace->writes.push_back({offset, static_cast<int64_t>(length)});
    // A worn disk may take only part of a write.
    size_t asked = length;
    if (int error = image.faults != nullptr ? image.faults->check_write(asked) : 0)
        return fail_with(error);
    if (past_size_limit(image.fd, offset, length)) return fail_with(EFBIG);
    ssize_t n;
    do {
        n = pwrite(image.fd, buf, asked, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0 || static_cast<size_t>(n) != length) {
        if (n >= 0) errno = EIO;
        return false;
    }
    return true;
}

bool image_sync(FloppyImage& image) {
    if (image.trace != nullptr) ++image.trace->syncs;
    if (int error = fault(image, FaultOp::sync)) return fail_with(error);
    return fsync(image.fd) == 0;
}

bool image_close(FloppyImage& image) {
    if (image.fd < 0) return true;
    const int error = fault(image, FaultOp::close);
    int rc = close(image.fd);
    image.fd = -1;
    close_all(image.held);
    close_all(image.locks);
    if (error != 0) return fail_with(error);
    return rc == 0;
}

bool disk_open(FloppyDisk& disk) {
    disk.image.trace = disk.trace;
    disk.image.faults = disk.faults;
    disk.image.tables = disk.mounts;
    if (!image_open(disk.image, disk.drive)) return false;
    // What was opened is checked, whatever name led to it.
    const auto first = static_cast<uint64_t>(disk.image.volume_offset);
    const auto end = first + static_cast<uint64_t>(disk.image.volume_sectors) * sector_size;
    if (!is_mounted(disk.image.fd, first, end, disk.image.held, disk.mounts)) return true;
    errno = EBUSY;
    return false;
}

bool disk_read(FloppyDisk& disk, uint16_t first, uint16_t count, uint8_t* buf) {
    return image_read(disk.image, first, count, buf);
}

bool disk_write(FloppyDisk& disk, uint16_t first, uint16_t count, const uint8_t* buf) {
    return image_write(disk.image, first, count, buf);
}

bool disk_sync(FloppyDisk& disk) { return image_sync(disk.image); }

uint32_t disk_sectors(FloppyDisk& disk) {
    return static_cast<uint32_t>(std::min<int64_t>(disk.image.volume_sectors, UINT32_MAX));
}

bool disk_close(FloppyDisk& disk) { return image_close(disk.image); }
