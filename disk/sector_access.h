// Absolute sector access: runs of whole 512-byte sectors between a drive and
// memory, beneath the file system. Sector -1 is the master boot sector of the
// disk behind the drive, moved through the BIOS ahead of logical sector 0.
#pragma once
#include <cstdint>

// drive: 0 = A:. sector: a logical sector of the drive's volume, or -1 for
// the master boot sector followed by count - 1 sectors from logical sector 0
// on (buffer offset 512 * k then holds logical sector k - 1). buffer holds at
// least count * 512 bytes. Returns 0, or -1 with errno set.
int16_t sector_read(int16_t drive, int16_t count, int32_t sector, uint8_t* buffer);
int16_t sector_write(int16_t drive, int16_t count, int32_t sector, uint8_t* buffer);

// The BIOS disk number of the disk behind a drive: the one the system says
// holds it, where it can tell; else A: and B: are themselves, C: the first
// hard disk (0x80), D: the second, and so on.
int bios_drive_of(int16_t drive);

// One platform transfer made by the two calls above, for tests that want to
// see which sectors each call moved. The observer only watches: it cannot
// change or fail a transfer (failures come from the fault plan of
// pc/linux/fault.h), and without one nothing is reported.
enum class SectorService { bios, classic, packet };
struct SectorTransfer {
    bool write;
    SectorService service;
    int drive;     // the BIOS disk number for the bios service, else the drive
    int32_t first; // the first logical sector; 0 (the physical first sector) for bios
    int32_t count;
    int result;    // 0, or the failure (-1, or the BIOS status)
};
using SectorObserver = void (*)(const SectorTransfer& transfer);
// Null: nobody watches (the normal case).
void sector_observer_set(SectorObserver observer);
