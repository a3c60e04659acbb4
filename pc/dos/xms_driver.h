// The XMS driver (HIMEM and its kin): whether one is loaded, the largest
// extended memory block it gives, and that block taken as the edit buffer
// and given back. DOS frees no extended memory when a program ends, so the
// block is given back by far_free and, on any end of the program that does
// not pass there, by the program's terminate address.
#pragma once
#include <cstdint>

// Takes the largest extended memory block, bounded as far memory is, when
// it is larger than conventional bytes, and holds it for xms_take; its size
// in bytes, or 0 (no driver, no larger block, or the block cannot be had).
int32_t xms_reserve(int32_t conventional);
// The block held (reserved now when none is) as the buffer of size bytes,
// with its window of conventional memory; false when it cannot be had.
bool xms_take(int32_t size);
// Gives the block and its window back; nothing when none is held.
void xms_release();
