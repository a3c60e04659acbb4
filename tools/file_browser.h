// The file browser: a ten-row list of the files that match a search mask,
// the size, attributes, time and date of the highlighted one, a new name on
// F1 and a new mask on F2. It hands a whole file name back in place.
#pragma once
#include <cstdint>

// One file the directory search found.
struct FileEntry {
    uint8_t attributes; // 0x01 read-only, 0x02 hidden, 0x04 system, 0x08 label, 0x10 directory, 0x20 archive
    uint16_t time;      // FAT: hours << 11 | minutes << 5 | seconds / 2
    uint16_t date;      // FAT: (year - 1980) << 9 | month << 5 | day
    int32_t size;
    char name[13];      // 8.3 and a zero, blanks after it, the last byte always zero
};

constexpr int dir_max_entries = 256;

// name holds room for 80 characters and a zero: on entry the name offered,
// on return the name chosen (with the mask's drive and directory after Enter,
// without after Esc). Returns name.
char* choose_file(const char* title, char* name);

// Fills entries (room for 256) with the normal files that match mask, in the
// order the search gives them. Returns the number filled, or -1 when the
// table was filled to its last entry.
int16_t list_dir(const char* mask, FileEntry* entries);

// Writes the names of entries[top] onwards into the list rows, at most ten
// and at most count of them.
void show_file_names(int16_t top, int16_t count, const FileEntry* entries);

// Toggles the highlight of list row `row`; when index is not -1 also shows
// the size, attributes, time and date of entries[index].
void show_file_info(int16_t row, int16_t index, const FileEntry* entries);

// The F1 dialog: a new file name, in upper case.
void ask_filename(char* name);
