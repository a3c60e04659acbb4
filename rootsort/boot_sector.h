// The boot sector of the floppy in drive A:, as far as rootsort reads it:
// whether its BIOS parameter block gives the 1.44 MB layout, in which the
// root directory lies in logical sectors 19 to 32.
#pragma once
#include <cstdint>

constexpr int sector_size = 512;
constexpr int floppy_sectors = 2880; // a 1.44 MB floppy

// Whether a boot sector's BIOS parameter block describes the 1.44 MB layout:
// 512 bytes per sector, 1 reserved sector, 2 FATs of 9 sectors, 224 root
// entries, floppy_sectors sectors.
bool is_1440k_boot_sector(const uint8_t* boot);
