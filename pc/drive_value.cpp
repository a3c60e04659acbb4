// The reading of drive values and partition entries. An MBR entry is 16
// bytes from offset 446: the type at byte 4 (0 for an unused slot), the
// first sector at byte 8 and the length at byte 12, both 32-bit
// little-endian. An entry with a type but no sectors holds no partition
// either: nothing can be read or written in it.
#include "pc/drive_value.h"

namespace {
uint32_t little_endian_32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
} // namespace

const char* drive_value(int drive, const char* set) {
    if (drive < 0 || drive > 25) return nullptr;
    if (set != nullptr && *set != '\0') return set;
    if (drive == 0) return "/dev/fd0";
    if (drive == 1) return "/dev/fd1";
    return nullptr;
}

int drive_partition(const char* value, size_t& path_length) {
    size_t n = 0;
    while (value[n] != '\0') ++n;
    path_length = n;
    if (n < 2 || value[n - 2] != '@' || value[n - 1] < '1' || value[n - 1] > '4') return 0;
    path_length = n - 2;
    return value[n - 1] - '0';
}

bool mbr_partition(const uint8_t* boot_sector, int n, uint64_t& first, uint64_t& count) {
    if (n < 1 || n > 4) return false;
    if (boot_sector[510] != 0x55 || boot_sector[511] != 0xAA) return false;
    const uint8_t* entry = boot_sector + 446 + 16 * (n - 1);
    const uint32_t entry_first = little_endian_32(entry + 8);
    const uint32_t entry_count = little_endian_32(entry + 12);
    if (entry[4] == 0 || entry_count == 0) return false;
    first = entry_first;
    count = entry_count;
    return true;
}
