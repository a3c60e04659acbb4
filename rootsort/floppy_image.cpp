// The floppy in drive A: as a file or block device on the host. rootsort
// needs very little of it: the boot sector, to be sure the disk has the
// 1.44 MB layout, and the 14 sectors of the root directory, read once and
// written back once. Each transfer moves exactly the bytes asked for or
// counts as failed.
#include "floppy_image.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Counts one operation of the plan; 0 to go on, or the errno it fails with.
int planned_failure(FloppyImage& image) {
    OperationFault* plan = image.plan;
    if (plan == nullptr) return 0;
    const int n = ++plan->operations;
    if (plan->nth <= 0 || n < plan->nth) return 0;
    if (plan->times >= 0 && n >= plan->nth + plan->times) return 0;
    return plan->error;
}

bool fail_with(int error) {
    errno = error;
    return false;
}

// pread until all bytes came; a read past the end of the image comes up short.
bool read_at(FloppyImage& image, int64_t offset, int64_t length, uint8_t* buf) {
    if (image.trace != nullptr) image.trace->reads.push_back({offset, length});
    if (image.fault == MediaFault::read_error) {
        errno = EIO;
        return false;
    }
    if (int error = planned_failure(image)) return fail_with(error);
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

// Finds where primary partition n starts from the MBR in sector 0.
bool find_partition(FloppyImage& image, int n) {
    uint8_t mbr[sector_size];
    if (!read_at(image, 0, sector_size, mbr)) return false;
    if (mbr[510] != 0x55 || mbr[511] != 0xAA) return false;
    const uint8_t* entry = mbr + 446 + 16 * (n - 1);
    if (entry[4] == 0) return false; // an unused slot
    image.volume_offset = static_cast<int64_t>(le32(entry + 8)) * sector_size;
    return true;
}

} // namespace

FloppyDrive drive_a() {
    FloppyDrive drive;
    const char* value = std::getenv("DRIVE_A");
    drive.path = value != nullptr && *value != '\0' ? value : "/dev/fd0";
    // A trailing @1 to @4 names a primary partition; any other @ is part of the name.
    size_t at = drive.path.rfind('@');
    if (at != std::string::npos && at + 2 == drive.path.size() && drive.path[at + 1] >= '1' &&
        drive.path[at + 1] <= '4') {
        drive.partition = drive.path[at + 1] - '0';
        drive.path.resize(at);
    }
    return drive;
}

MediaFault media_fault_from_env() {
    const char* value = std::getenv("ROOTSORT_FAULT");
    if (value == nullptr) return MediaFault::none;
    static const struct {
        const char* name;
        MediaFault fault;
    } names[] = {{"read_only", MediaFault::read_only},
                 {"read", MediaFault::read_error},
                 {"write", MediaFault::write_error},
                 {"short_write", MediaFault::short_write},
                 {"sync", MediaFault::sync_error}};
    for (const auto& n : names)
        if (std::strcmp(value, n.name) == 0) return n.fault;
    return MediaFault::none;
}

bool image_open(FloppyImage& image, const FloppyDrive& drive) {
    image.fd = -1;
    image.volume_offset = 0;
    if (image.fault == MediaFault::read_only) {
        errno = EROFS;
        return false;
    }
    if (int error = planned_failure(image)) return fail_with(error);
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
    if (drive.partition != 0 && !find_partition(image, drive.partition)) {
        int saved = errno;
        close(image.fd);
        image.fd = -1;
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
    if (image.fault == MediaFault::write_error) {
        errno = EIO;
        return false;
    }
    if (int error = planned_failure(image)) return fail_with(error);
    // A worn disk that takes part of a write: only the first half lands.
    size_t asked = image.fault == MediaFault::short_write ? length / 2 : length;
    ssize_t n;
    do {
        n = pwrite(image.fd, buf, asked, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0 || static_cast<size_t>(n) != length) {
        if (n >= 0) errno = EIO;
        return false;
    }
    if (image.trace != nullptr) ++image.trace->syncs;
    if (image.fault == MediaFault::sync_error) {
        errno = EIO;
        return false;
    }
    if (int error = planned_failure(image)) return fail_with(error);
    return fsync(image.fd) == 0;
}

bool image_close(FloppyImage& image) {
    if (image.fd < 0) return true;
    const int error = planned_failure(image);
    int rc = close(image.fd);
    image.fd = -1;
    if (error != 0) return fail_with(error);
    return rc == 0;
}
