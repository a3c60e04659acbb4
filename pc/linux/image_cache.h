// The drives' disks as the program sees them, one record per drive: the
// file that holds its volume, the partition it names, the physical disk
// behind it, and where the volume lies. At the first transfer that reaches a
// drive, the disk services work out which file holds it and where its volume
// lies on that file (a partition's start and length come from the master
// boot sector then), and keep that until the program ends, as DOS places its
// drives once when it boots: neither an edit of the partition table on the
// page and its save, nor another program's edit of it, moves where the
// drive's logical sectors are. The files themselves are opened at a
// command's first transfer and kept until the DOS disk reset that ends the
// command, which syncs what was written and closes them, so the next command
// sees a disk swapped or an image replaced meanwhile (at the old place of its
// volume), and a chunk finds its open file by the drive number alone.
//
// A save locks its drive: from then until the reset the drive's files are
// opened for reading and writing, the volume's descriptor carries the lock
// and every transfer of the save, and a failed transfer no longer drops a
// file, so that what the save checked and what it writes are one open file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An image file or block device, open or not.
struct ImageFile {
    std::string path;
    int fd = -1;           // -1 while not open
    bool writable = false; // open for reading and writing
    int64_t size = -1;     // in bytes, taken once after the open; -1 until then
};

struct DriveImage {
    int drive = 0;     // 0 = A:
    int partition = 0; // 1 to 4, or 0 for the whole file or device
    ImageFile volume;  // the file that holds the drive's volume
    // The physical disk behind the volume when that is another file (the
    // parent disk of a partition device); without a path it is the volume's
    // own file.
    ImageFile disk;
    // Where the volume lies on its file, once known: its first sector and its
    // length in sectors (before the end of the file is taken into account).
    bool placed = false;
    bool has_volume = false; // false: the partition table names no such partition
    uint64_t volume_first = 0;
    uint64_t volume_count = 0;
    // A save's lock on the volume's open file is held (see below).
    bool locked = false;
};

// The record of drive (0 = A: to 25 = Z:), or nullptr before its first transfer.
DriveImage* image_cache_find(int drive);
// Records what a drive without a record holds.
DriveImage& image_cache_add(int drive, DriveImage image);
// Forgets the record of drive and closes its files (a written one stays open
// for the reset to sync), so that the next transfer reads the drive table
// afresh: for a drive whose volume could not be placed yet.
void image_cache_forget(int drive);

// The descriptor of file (one of d's), open for reading, or for reading and
// writing when writable is set; opened now (one FaultOp::open check) when it
// is not open so. Nothing but a regular file or a block device is used, and
// the open never waits: a FIFO, a terminal or any other device fails with
// ENOTBLK. Under a save's lock a file is opened for writing at once (for
// reading alone where writing is refused), and the first open takes the lock;
// a file already open is never opened again then, so a write that would need
// another descriptor than the one the save read through fails with EROFS.
// -1 with error set to the errno when it cannot be opened.
int image_file_open(DriveImage& d, ImageFile& file, bool writable, int& error);

// A write is about to be made through file for drive (0 = A:): the reset must
// sync it before it closes it.
void image_file_written(const ImageFile& file, int drive);

// A transfer through file failed: the next one opens it again. A file not
// written is closed at once; a written one stays open, out of reach of the
// transfers, until the reset has synced it. Under a save's lock nothing is
// dropped: a Retry goes through the same open file.
void image_file_drop(DriveImage& d, ImageFile& file);

// From now until the reset, transfers to drive are a save's (see above); the
// lock is taken now when the drive's volume is open, else at its open: the
// lock of every name of the disk (disk_identity_lock), the volume's own
// descriptor among them, in the one order every program takes them in.
void image_cache_lock(int drive);

struct WrittenImage {
    int fd;
    int drive; // the drive of the last write, for the critical-error question
};
// The files written since the last reset, in the order they were opened.
std::vector<WrittenImage> image_cache_written_files();

// Closes every file and lets every lock go; the drives keep where their
// volumes lie (the disk reset).
void image_cache_close_all();

// Closes every file and forgets every drive, as the program's end does.
void image_cache_forget_all();
