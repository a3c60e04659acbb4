// Logical sectors of drive A: through DOS, for rootsort on DOS: the absolute
// disk read and write (INT 25h and 26h) in their classic form, which a
// floppy's 2880 sectors never outgrow.
#pragma once
#include "floppy_disk.h"

#include <cstdint>

// count sectors from logical sector first into or out of buf (count * 512
// bytes). True when DOS reports success.
bool floppy_read(uint16_t first, uint16_t count, uint8_t* buf);
bool floppy_write(uint16_t first, uint16_t count, const uint8_t* buf);

// The DOS disk reset (INT 21h 0Dh): DOS writes out and forgets what it holds
// of the disks in its buffers.
void floppy_reset();

// The disk of rootsort's pass on DOS (floppy_disk.h): drive A: itself, which
// needs no state of its own. Its open and its sync are the disk reset, so
// that the sectors read are those on the disk and what DOS lists after the
// write is the sorted directory. Its size is as far as the pass needs it:
// the 2880 sectors of the layout when DOS reads the last of them, 2879, and
// 0 when it does not.
struct FloppyDisk {};
