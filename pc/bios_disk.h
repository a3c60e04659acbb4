// The BIOS disk service (interrupt 13h), reading and writing sectors of the
// physical disks behind the drives.
#pragma once
#include <cstdint>

enum : int {
    BIOS_DISK_READ = 0x02,
    BIOS_DISK_WRITE = 0x03,
};

// Status codes of the service (what it leaves in AH).
enum : int {
    BIOS_OK = 0x00,
    BIOS_BAD_COMMAND = 0x01,     // unknown function or drive, a count or address out of range
    BIOS_WRITE_PROTECTED = 0x03,
    BIOS_SECTOR_NOT_FOUND = 0x04, // beyond the end of the disk
    BIOS_READ_ERROR = 0x10,       // uncorrectable data error
    BIOS_NOT_READY = 0x80,        // time-out: no disk in the drive
    BIOS_WRITE_FAULT = 0xCC,
};

// function: BIOS_DISK_READ or BIOS_DISK_WRITE. bios_drive: 0 and 1 the disks
// behind A: and B:, 0x80 + k the disk behind drive letter C + k. Only the
// first track of the first head is reachable (cylinder 0, head 0, sectors 1 to
// 63), counts 1 to 128. Returns BIOS_OK or a status; errno holds the error.
int bios_disk(int function, int bios_drive, int cylinder, int head, int sector, int count,
              uint8_t* buffer);
