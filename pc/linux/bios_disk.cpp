// The BIOS disk service over the disk image or block device behind a drive.
// The geometry of an image is not known here, so only addresses whose place on
// the disk does not depend on it are served: cylinder 0, head 0, from any
// sector of the first track on. A run of sectors continues on the next head as
// on a real disk, which is simply the following sectors of the image.
#include "pc/bios_disk.h"

#include "pc/crit_hook.h"
#include "pc/linux/disk_image.h"

#include <cerrno>

namespace {

// The drive (0 = A:) whose disk a BIOS drive number names, or -1.
int drive_of(int bios_drive) {
    if (bios_drive == 0 || bios_drive == 1) return bios_drive;
    if (bios_drive >= 0x80 && bios_drive < 0x80 + 24) return bios_drive - 0x80 + 2;
    return -1;
}

int status_of(const DiskOutcome& outcome) {
    switch (outcome.crit) {
    case CRIT_WRITE_PROTECT: return BIOS_WRITE_PROTECTED;
    case CRIT_NOT_READY: return BIOS_NOT_READY;
    case CRIT_READ_FAULT: return BIOS_READ_ERROR;
    case CRIT_WRITE_FAULT: return BIOS_WRITE_FAULT;
    default: break;
    }
    if (outcome.error == ENXIO) return BIOS_SECTOR_NOT_FOUND;
    // No such drive, or a drive without a disk behind it.
    return BIOS_BAD_COMMAND;
}

} // namespace

int bios_disk(int function, int bios_drive, int cylinder, int head, int sector, int count,
              uint8_t* buffer) {
    const int drive = drive_of(bios_drive);
    const bool known = function == BIOS_DISK_READ || function == BIOS_DISK_WRITE;
    if (!known || drive < 0 || cylinder != 0 || head != 0 || sector < 1 || sector > 63 ||
        count < 1 || count > 128 || buffer == nullptr) {
        errno = EINVAL;
        return BIOS_BAD_COMMAND;
    }
    const bool writing = function == BIOS_DISK_WRITE;
    const DiskOutcome outcome =
        disk_transfer(drive, DiskArea::disk, writing ? DiskDirection::write : DiskDirection::read,
                      static_cast<uint64_t>(sector - 1), static_cast<uint64_t>(count), buffer);
    if (outcome.error == 0) return BIOS_OK;
    return status_of(outcome);
}
