// The DOS absolute disk read and write (interrupts 25h and 26h): logical
// sectors of a drive's volume, beneath the file system.
#pragma once
#include <cstdint>

// The request packet of the large-disk form. The transfer address is a native
// pointer, since a flat address space has no segment and offset.
struct DiskPacket {
    uint32_t first_sector;
    uint16_t count;
    uint8_t* buffer;
};

// The count that selects the packet form: buffer then points to a DiskPacket
// and sector is not used.
constexpr uint16_t dos_disk_packet_count = 0xFFFF;

// drive: 0 = A:. Otherwise the classic form: count sectors from sector into
// buffer. Returns 0, or -1 with errno set to the error.
int dos_absolute_read(int drive, uint16_t count, uint16_t sector, void* buffer);
int dos_absolute_write(int drive, uint16_t count, uint16_t sector, void* buffer);
