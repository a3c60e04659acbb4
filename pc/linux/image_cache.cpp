// The drives' records and open image files (see image_cache.h). One slot per
// drive letter, kept over the disk resets; every descriptor the disk services
// hold is in one list, with whether it was written, so that the reset syncs
// each written file once and closes everything, also a file dropped after a
// failed write. A save's lock is the lock of every name of its disk, taken
// through the volume's own descriptor (the one its reads and writes go
// through) and the descriptors opened for the other names; closing them at
// the reset lets it go.
#include "pc/linux/image_cache.h"

#include "pc/linux/disk_identity.h"
#include "pc/linux/fault.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int drive_count = 26;
std::optional<DriveImage> drives[drive_count];
// The drives a save has locked until the next reset; kept apart from the
// records, which a drive not yet placed may lose and make anew meanwhile.
bool locking[drive_count];

struct Held {
    int fd;
    bool written = false;
    int drive = 0;
};
std::vector<Held> held; // in the order opened

std::vector<Held>::iterator held_of(int fd) {
    return std::find_if(held.begin(), held.end(), [fd](const Held& h) { return h.fd == fd; });
}

// Closes file unless it was written, which the reset must sync first.
void release(ImageFile& file) {
    if (file.fd < 0) return;
    auto it = held_of(file.fd);
    if (it != held.end() && !it->written) {
        close(file.fd);
        held.erase(it);
    }
    file.fd = -1;
    file.size = -1;
}

bool usable(mode_t mode) { return S_ISREG(mode) || S_ISBLK(mode); }

bool write_refused(int error) { return error == EROFS || error == EACCES || error == EPERM; }

// Opens an image file or a block device. Anything else is refused before it
// is opened: a FIFO would wait for a writer, and opening a terminal or a tape
// does things of its own. The open itself does not wait either, in case the
// path changed since the look at it.
int open_image(const std::string& path, bool writable, int& error) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = errno;
        return -1;
    }
    if (!usable(st.st_mode)) {
        error = ENOTBLK;
        return -1;
    }
    const int mode = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
    const int fd = open(path.c_str(), mode | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    const bool known = fstat(fd, &st) == 0;
    if (!known || !usable(st.st_mode)) {
        error = known ? ENOTBLK : errno;
        close(fd);
        return -1;
    }
    if (S_ISREG(st.st_mode)) return fd; // the flag means nothing to a file
    // A block device opened without delay skips its check for a disk in the
    // drive (a floppy drive would open empty). Known now for a device that
    // does not wait, it is opened again, through this descriptor, as usual.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int again = open(self.c_str(), mode);
    error = errno;
    close(fd);
    return again;
}

// A block device keeps pages of its own, apart from those of the image file
// behind a loop device: dropped, so what the save reads comes from the disk
// as it is now, whichever name another program wrote it through.
void drop_cached_pages(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISBLK(st.st_mode)) posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

// Takes a save's lock on d's volume, open as fd, and on the disk's other
// names. False with error set when one of them cannot be locked.
bool take_lock(DriveImage& d, int fd, int& error) {
    std::vector<int> opened;
    // fd's own lock is taken in its place among the disk's names, never
    // ahead of them, so that two programs never wait on each other round.
    const bool all = disk_identity_lock(fd, opened);
    for (int other : opened) held.push_back({other});
    if (!all) {
        error = errno != 0 ? errno : EIO;
        return false;
    }
    d.locked = true;
    return true;
}

} // namespace

DriveImage* image_cache_find(int drive) {
    if (drive < 0 || drive >= drive_count || !drives[drive]) return nullptr;
    return &*drives[drive];
}

DriveImage& image_cache_add(int drive, DriveImage image) {
    image.drive = drive;
    drives[drive] = std::move(image);
    return *drives[drive];
}

void image_cache_forget(int drive) {
    DriveImage* d = image_cache_find(drive);
    if (d == nullptr) return;
    release(d->volume);
    release(d->disk);
    drives[drive].reset();
}

int image_file_open(DriveImage& d, ImageFile& file, bool writable, int& error) {
    const bool saving = locking[d.drive];
    if (file.fd >= 0 && (file.writable || !writable)) return file.fd;
    if (file.fd >= 0 && saving) {
        // The save read through this descriptor, opened where writing was
        // refused; another one would not be the file it checked.
        error = EROFS;
        return -1;
    }
    // The lock is the volume's, taken before any of the disk's sectors move.
    if (saving && !d.locked && &file != &d.volume && image_file_open(d, d.volume, true, error) < 0)
        return -1;
    error = fault_check(FaultOp::open);
    if (error != 0) return -1;
    if (saving) writable = true;
    int fd = open_image(file.path, writable, error);
    // A save still reads a disk it may not write, and finds out at its write.
    if (fd < 0 && saving && write_refused(error)) {
        writable = false;
        fd = open_image(file.path, writable, error);
    }
    if (fd < 0) return -1;
    // Open for writing now, the file open for reading alone is done with.
    release(file);
    file.fd = fd;
    file.writable = writable;
    held.push_back({fd});
    if (saving) {
        if (&file == &d.volume && !d.locked && !take_lock(d, fd, error)) {
            release(file);
            return -1;
        }
        drop_cached_pages(fd);
    }
    return fd;
}

void image_file_written(const ImageFile& file, int drive) {
    auto it = held_of(file.fd);
    if (it == held.end()) return;
    it->written = true;
    it->drive = drive;
}

void image_file_drop(DriveImage& d, ImageFile& file) {
    if (!locking[d.drive]) release(file);
}

void image_cache_lock(int drive) {
    if (drive < 0 || drive >= drive_count) return;
    locking[drive] = true;
    DriveImage* d = image_cache_find(drive);
    if (d == nullptr || d->locked || d->volume.fd < 0) return;
    int error = 0;
    if (take_lock(*d, d->volume.fd, error)) drop_cached_pages(d->volume.fd);
}

std::vector<WrittenImage> image_cache_written_files() {
    std::vector<WrittenImage> files;
    for (const Held& h : held)
        if (h.written) files.push_back({h.fd, h.drive});
    return files;
}

void image_cache_close_all() {
    for (const Held& h : held) close(h.fd);
    held.clear();
    for (bool& l : locking) l = false;
    for (auto& d : drives) {
        if (!d) continue;
        d->locked = false;
        for (ImageFile* file : {&d->volume, &d->disk}) {
            file->fd = -1;
            file->writable = false;
            file->size = -1;
        }
    }
}

void image_cache_forget_all() {
    image_cache_close_all();
    for (auto& d : drives) d.reset();
}
