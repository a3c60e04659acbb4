// Far memory: the heap above the program, from which the edit buffer takes
// everything that is free in one block.
#pragma once
#include <cstdint>

// Size of the largest far block that can be had.
int32_t far_free_size();
// A block of size bytes, or nullptr. The pages are not touched, so memory is
// only used as the buffer fills.
uint8_t* far_alloc(int32_t size);
void far_free(uint8_t* block);
// A block copy between two far addresses.
void far_copy(uint8_t* dst, const uint8_t* src, int32_t count);

// For tests: the free size to report, and whether far_alloc gives nothing.
void far_memory_set(int32_t free_size, bool fail_alloc = false);
void far_memory_reset();
