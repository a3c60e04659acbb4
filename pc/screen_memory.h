// The colour text screen as memory: 80 x 25 cells, row after row, each a
// character byte (code page 437) and an attribute byte (foreground in the low
// four bits, background in the high four). In a 40-column mode the first 1000
// cells form the 40 x 25 screen. On a PC it is the video memory at B800:0000,
// where a write shows at once; on Linux an array of ours that a console
// device shows. Either way it is reached like a byte pointer: screen_cells[i]
// and screen_cells + i, the latter a HugePtr.
#pragma once
#include "far_pointer.h"
#include "screen_cells.h"
