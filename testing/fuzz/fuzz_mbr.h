// A primary partition as the master boot sector's table lays it out, read by
// the fuzz targets on their own to know where a transfer may land.
#pragma once
#include <cstdint>

struct MbrEntry {
    bool valid; // a signed sector, a type, and sectors
    uint64_t first, count;
};

// Entry n (1 to 4) of the table in the 512 bytes of sector.
inline MbrEntry mbr_entry(const uint8_t* sector, int n) {
    const uint8_t* e = sector + 446 + 16 * (n - 1);
    auto le32 = [](const uint8_t* p) {
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    };
    const bool signed_sector = sector[510] == 0x55 && sector[511] == 0xAA;
    return {signed_sector && e[4] != 0 && le32(e + 12) != 0, le32(e + 8), le32(e + 12)};
}
