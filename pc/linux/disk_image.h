// Sector transfers over the image file or block device behind a drive, shared
// by the BIOS and DOS disk stand-ins: where the sectors lie, the open files
// kept between calls, and what a failure does (a critical error, or failing
// at once).
#pragma once
#include "pc/linux/disk_identity.h" // disk_behind, for the callers of this header

#include <cstdint>
#include <string>

constexpr uint32_t sector_bytes = 512;

// What a transfer reaches: the drive's DOS volume (a partition if the drive
// names one), or the physical disk behind the drive from its first sector on.
enum class DiskArea { volume, disk };
enum class DiskDirection { read, write };

// How a transfer ended. error: 0, or the errno it failed with (also left in
// errno). crit: the critical error raised last (CRIT_*), or -1 when none was
// raised, i.e. the call failed at once or succeeded.
struct DiskOutcome {
    int error = 0;
    int crit = -1;
};

// Moves count sectors from first_sector of the area between buffer and the
// drive (0 = A:). The drive's file, and where its volume lies, are those the
// program's first transfer to the drive found, kept until the program ends.
// The file is opened by a command's first transfer and stays open until the
// DOS disk reset (dos_disk_reset) that ends the command, which also syncs what
// was written. A failed transfer closes it, so a Retry opens the image again
// and finds the volume where it was. Only a regular file or a block device is
// a disk; anything else fails as a missing one.
// errno is kept on success.
DiskOutcome disk_transfer(int drive, DiskArea area, DiskDirection direction,
                          uint64_t first_sector, uint64_t count, uint8_t* buffer);

struct DriveImage;
struct ImageFile;
// The file of drive record d that a transfer to area goes through: the
// physical disk behind the volume where that is another file, else the
// volume's own.
ImageFile& image_file_of(DriveImage& d, DiskArea area);

// The critical error a failed write or sync with errno error raises:
// write-protected for a read-only file or file system, else a write fault.
uint16_t disk_write_crit(int error);
