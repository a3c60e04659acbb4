// Logical sectors of drive A: through DOS, for rootsort on DOS: the absolute
// disk read and write (INT 25h and 26h) in their classic form, which a
// floppy's 2880 sectors never outgrow.
#pragma once
#include <cstdint>

// count sectors from logical sector first into or out of buf (count * 512
// bytes). True when DOS reports success.
bool floppy_read(uint16_t first, uint16_t count, uint8_t* buf);
bool floppy_write(uint16_t first, uint16_t count, const uint8_t* buf);

// The DOS disk reset (INT 21h 0Dh): DOS writes out and forgets what it holds
// of the disks in its buffers.
void floppy_reset();
