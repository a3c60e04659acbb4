// Far memory: the heap above the program, from which the edit buffer takes
// everything that is free in one block. It is reached through HugePtr, which
// reads like a byte pointer (p + n, p[n]) on every platform; on a flat
// address space it is one, in real mode a normalised segment and offset.
// Code that sweeps the buffer goes through far_copy, far_set and far_find,
// which work a whole window at a time.
#pragma once
#include "far_pointer.h"

#include <cstdint>

// Size of the largest far block that can be had.
int32_t far_free_size();
// A block of size bytes, or null. The pages are not touched, so memory is
// only used as the buffer fills.
HugePtr far_alloc(int32_t size);
void far_free(HugePtr block);
// A block copy between two far addresses; the two may overlap.
void far_copy(HugePtr dst, ConstHugePtr src, int32_t count);
// count bytes of value from dst on.
void far_set(HugePtr dst, uint8_t value, int32_t count);
// Where the needle (needle_len bytes, at least 1) first stands wholly within
// the hay_len bytes from hay on, counted from hay; -1 when nowhere.
int32_t far_find(ConstHugePtr hay, int32_t hay_len, const uint8_t* needle, int32_t needle_len);

// The count bytes from p on as a pointer that the disk services can take,
// where far memory lies in the program's own address space; null where it
// does not (real mode: the services take buffers in the data segment only),
// and the caller moves the bytes through a buffer of its own.
uint8_t* far_near_view(HugePtr p, int32_t count);
