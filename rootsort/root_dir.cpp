// The root directory of a 1.44 MB floppy as 224 entries of 32 bytes. Only two
// bytes of an entry mean something on their own: byte 0, the first character
// of the name (0x00 for a slot never used, 0xE5 for a deleted file), and byte
// 11, the attribute. Everything else takes part only through the order, as
// plain unsigned bytes.
#include "root_dir.h"

#include <cstdlib>
#include <cstring>

int dir_entry_compare(const void* a_entry, const void* b_entry) {
    const auto* a = static_cast<const uint8_t*>(a_entry);
    const auto* b = static_cast<const uint8_t*>(b_entry);
    // A slot whose first byte is 0 is empty whatever else it holds, and every
    // empty slot goes after every entry in use.
    if (a[0] == 0) return b[0] == 0 ? 0 : 1;
    if (b[0] == 0) return -1;
    // Byte by byte, as a string comparison: through name and extension and on
    // into the attribute and beyond, up to b's first zero byte, never past the
    // end of the entry.
    for (int i = 0; i < dir_entry_size; ++i) {
        if (a[i] != b[i]) return a[i] - b[i];
        if (b[i] == 0) return 0;
    }
    return 0;
}

void clear_dead_entries(uint8_t* dir) {
    for (int i = 0; i < root_entries; ++i) {
        uint8_t* entry = dir + i * dir_entry_size;
        if (entry[11] == 0x0F || entry[0] == 0xE5) std::memset(entry, 0, dir_entry_size);
    }
}

void sort_root_dir(uint8_t* dir) {
    std::qsort(dir, root_entries, dir_entry_size, dir_entry_compare);
}

void compact_root_dir(uint8_t* dir) {
    clear_dead_entries(dir);
    sort_root_dir(dir);
}
