// The editor state: the edit buffer that holds the loaded disk range, its
// valid length, the range it came from, and the cursor, page and current
// symbol. One record for the whole run, with the values a fresh start gives.
#pragma once
#include "pc/byte_hash.h"
#include "pc/far_memory.h"

#include <cstdint>

struct EditorState {
    HugePtr edit_buf = nullptr; // far memory, reached as a huge pointer
    int32_t buf_capacity = 0;
    int32_t data_len = 0;
    int8_t disk_drive = 0;     // 0 = A:
    int32_t start_sector = 0;  // -1 = the master boot sector
    int16_t cur_page = 0;
    int16_t cur_x = 0;         // 0 to 79
    int16_t cur_y = 0;         // 0 to 24
    uint8_t cur_symbol = 32;   // the byte Space stamps
    int16_t page_rows = 25;
    uint16_t page_size = 2000;
    // The range the last load read, and hashes of the buffer's first two
    // sectors (sector -1 and logical sector 0 of a range from -1) as the load
    // found them or the last save of that range left them. What the disk is
    // expected to hold of the range, chunk by chunk, the loader keeps.
    bool loaded = false;
    int8_t loaded_drive = 0;
    int32_t loaded_start = 0;
    int32_t loaded_len = 0;
    ByteHashValue loaded_first_hash = 0;
    ByteHashValue loaded_second_hash = 0;
};

extern EditorState ed;

// The buffer position under the cursor.
inline int32_t data_position() {
    return int32_t{ed.cur_page} * ed.page_size + ed.cur_y * 80 + ed.cur_x;
}

// The page that holds the last byte; 0 for an empty buffer.
inline int32_t last_page() { return (ed.data_len - 1) / int32_t{ed.page_size}; }

// Leaves the buffer alone and puts every other field back to its start value.
void editor_state_reset();
