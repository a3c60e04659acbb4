// The root directory of a 1.44 MB floppy as a block of 224 entries of 32
// bytes: the rule that clears dead entries, the order of entries, and the
// sort that brings the entries in use to the front.
#pragma once
#include <cstdint>

constexpr int dir_entry_size = 32;
constexpr int root_entries = 224;
constexpr int root_first_sector = 19; // after the boot sector and two FATs of 9 sectors
constexpr int root_sectors = 14;
constexpr int root_bytes = root_entries * dir_entry_size; // 7168

// Order of two directory entries, each given by the address of its 32 bytes:
// negative when a sorts before b, 0 when equal for the order, positive after.
// Shaped for std::qsort.
int dir_entry_compare(const void* a, const void* b);

// Zeroes every entry of a deleted file (first byte 0xE5) and every entry
// whose attribute byte is exactly 0x0F (a long-name slot or a stray label).
void clear_dead_entries(uint8_t* dir);

// Sorts the 224 entries in place by dir_entry_compare, moving whole entries.
void sort_root_dir(uint8_t* dir);

// Both of the above: what one run does to the directory it read.
void compact_root_dir(uint8_t* dir);
