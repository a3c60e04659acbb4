// The extended memory block behind the edit buffer: an XMS driver's block,
// which a real-mode program cannot address and reaches only by the driver's
// move (XMS function 0Bh), whose length must be even. Positions and counts
// here are the buffer's own, odd or even; the block's bytes reach
// conventional memory straight where a caller names conventional memory,
// and through a window of conventional memory where they are scanned,
// filled or moved within the block. This logic names no hardware: the
// platform beneath it (pc/dos/xms_driver.cpp, or a test's fake) gives the
// move, byte access to conventional memory and the window.
#pragma once
#include <cstdint>

// XMS function 0Bh's record. A handle of 0 stands for conventional memory,
// and the offset is then a real-mode address, segment << 16 | offset.
struct XmsMove {
    uint32_t length;
    uint16_t src_handle;
    uint32_t src_offset;
    uint16_t dst_handle;
    uint32_t dst_offset;
} __attribute__((packed));

// The platform beneath. Conventional memory is named by its linear
// (20-bit) address.
bool xms_move(const XmsMove& move);
uint8_t conv_peek(uint32_t linear);
void conv_poke(uint32_t linear, uint8_t value);
void conv_fill(uint32_t linear, uint8_t value, int32_t count);
// Where the needle first stands wholly within the count bytes from linear
// on, or -1 (the string instructions over one segment on DOS).
int32_t conv_find(uint32_t linear, int32_t count, const uint8_t* needle, int32_t needle_len);

// The window's bytes: this many, and two more after them for the one byte
// an odd count leaves over.
constexpr int32_t xms_window_size = 0x8000;

// The block in use: its handle (0: none), its size in bytes (even) and
// the linear address of its window in conventional memory.
struct XmsBlock {
    uint16_t handle = 0;
    int32_t size = 0;
    uint32_t window = 0;
};
extern XmsBlock xms_block;

// count bytes between the block from pos on and conventional memory.
void xms_read(uint32_t linear, int32_t pos, int32_t count);
void xms_write(int32_t pos, uint32_t linear, int32_t count);
// Within the block; the two ranges may overlap.
void xms_copy(int32_t dst, int32_t src, int32_t count);
void xms_fill(int32_t pos, uint8_t value, int32_t count);
uint8_t xms_peek(int32_t pos);
void xms_poke(int32_t pos, uint8_t value);
// Where the needle first stands wholly within the count bytes from pos on,
// counted from pos; -1 when nowhere. A match may span any two windows.
int32_t xms_find(int32_t pos, int32_t count, const uint8_t* needle, int32_t needle_len);
