// The DOS directory search (find first, find next) over a directory of a drive.
#pragma once
#include <cstdint>

// Where a search stands (FindSearch): private to find_first and find_next,
// and as the platform keeps it.
#include "find_state.h"

struct FindBlock {
    uint8_t attrib; // 0x01 read-only, 0x10 directory, 0x20 archive
    uint16_t time;  // FAT: hours << 11 | minutes << 5 | seconds / 2
    uint16_t date;  // FAT: (year - 1980) << 9 | month << 5 | day
    int32_t size;   // clamped to 2^31 - 1
    char name[13];  // 8.3, upper case, zero-filled
    FindSearch search;
};

// mask: an optional drive ("A:"), an optional directory ending in "\" or "/",
// then a file mask such as "*.*" or "B?OK.TX*". attrib 0 asks for normal files
// only; 0x10 adds directories. Returns 0 with the first file in fb, or -1 with
// errno set (ENOENT when nothing matches or the directory does not exist).
int find_first(const char* mask, FindBlock* fb, int attrib);
// The next file of the search, or -1 (ENOENT) when there are no more.
int find_next(FindBlock* fb);

// The DOS rule: both names are put into directory-entry form (base padded to
// 8, extension to 3, a "*" filling the rest of its part with "?"), then each of
// the 11 places must be equal without regard to case, or "?" in the mask.
bool mask_match(const char* mask83, const char* name83);
