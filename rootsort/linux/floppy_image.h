// The floppy in drive A: as rootsort sees it: the file or block device that
// DRIVE_A names (default /dev/fd0, optionally with @N for primary partition N
// of an MBR at its start), read and written in whole 512-byte sectors.
#pragma once
#include "boot_sector.h"
#include "floppy_disk.h"
#include "mount_check.h"
#include "pc/linux/fault.h"

#include <cstdint>
#include <string>
#include <vector>

// What DRIVE_A names.
struct FloppyDrive {
    std::string path;  // without the @N
    int partition = 0; // 1 to 4, or 0 for the whole file or device
};
FloppyDrive drive_a();

// Every transfer made on the image, so a test can see how the disk was used.
struct ImageTrace {
    struct Transfer {
        int64_t offset; // from the start of the file or device
        int64_t length; // bytes asked for
    };
    std::vector<Transfer> reads;
    std::vector<Transfer> writes;
    int syncs = 0;
    int64_t bytes_read = 0; // bytes the reads delivered
};

// Where a test makes the image's operations fail: the fault plan's checks of
// pc/linux/fault.h, handed in by the test, so that the program itself carries
// none of the plan.
struct ImageFaults {
    int (*check)(FaultOp op);
    int (*check_write)(size_t& length);
};

struct FloppyImage {
    int fd = -1;
    std::vector<int> locks; // the other names of the disk, locked with fd
    std::vector<int> held;  // the devices over it, held exclusively by the mount check
    int64_t volume_offset = 0;  // where logical sector 0 lies
    int64_t volume_sectors = 0; // the whole sectors the volume holds
    ImageTrace* trace = nullptr;
    const ImageFaults* faults = nullptr; // none unless a test sets them
    HostTree tables;                     // where the host's devices are read, for the lock
};

// Opens the drive for reading and writing; a block device is opened
// exclusively, which the kernel refuses while it is mounted. Then takes the
// lock of the disk's identity that trelvox's saves take (flock, LOCK_EX, on
// every name of the disk: disk_identity.h), waiting while another program
// holds one of them; it is held until image_close. A name that cannot be
// found or opened fails the open. With a partition
// the MBR is read to find where the volume starts and how long it is; the
// volume ends where the partition or the file or device ends, whichever
// comes first. false when any of it fails.
//
// With faults set, every open, read, write, sync and close is one operation
// of the fault plan, so that tests can fail each in turn.
bool image_open(FloppyImage& image, const FloppyDrive& drive);

// Reads `count` sectors from logical sector `first`; false unless all of them came.
bool image_read(FloppyImage& image, int32_t first, int32_t count, uint8_t* buf);

// Writes `count` sectors at logical sector `first` in one write; false on a
// failed or short write. A write the file-size limit (RLIMIT_FSIZE) would
// cut short is not started: false with EFBIG.
bool image_write(FloppyImage& image, int32_t first, int32_t count, const uint8_t* buf);

// Syncs the data written to the medium (fsync); false when that fails.
bool image_sync(FloppyImage& image);

// false when the close reports an error (a late write failure).
bool image_close(FloppyImage& image);

// The disk of rootsort's pass on Linux (floppy_disk.h): the drive that
// DRIVE_A names, opened and locked by image_open; disk_open then refuses it
// when it is mounted (mount_check.h), whatever name reached it, by the
// identity of what was opened and the bytes of its volume. The tables say
// where the host's mounts and devices are read, for the lock as well.
struct FloppyDisk {
    FloppyDrive drive;
    MountTables mounts;
    ImageTrace* trace = nullptr; // when set, records every transfer made
    const ImageFaults* faults = nullptr;
    FloppyImage image;
};
