// The check of the boot sector. Its BIOS parameter block is little-endian;
// the total sector count stands in the 16-bit field, or in the 32-bit one
// when that is 0.
#include "boot_sector.h"

namespace {
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
} // namespace

bool is_1440k_boot_sector(const uint8_t* boot) {
    uint16_t total16 = le16(boot + 19);
    uint32_t total = total16 != 0 ? total16 : le32(boot + 32);
    return le16(boot + 11) == sector_size // bytes per sector
           && le16(boot + 14) == 1        // reserved sectors
           && boot[16] == 2               // number of FATs
           && le16(boot + 22) == 9        // sectors per FAT
           && le16(boot + 17) == 224      // root directory entries
           && total == floppy_sectors;
}
