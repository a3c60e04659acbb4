// The near heap of the DOS runtime: malloc and free inside the program's
// own 64 KB segment, between the end of its data and the bottom of its
// stack, where every block is reached by a plain pointer. Window save-under
// blocks and open files live here; the edit buffer is far memory.
#pragma once
#include <cstddef>
#include <cstdint>

struct NearHeap {
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
};

// The arena [start, start + size) becomes one free block.
void heap_init(NearHeap& heap, void* start, size_t size);
// A block of at least size bytes, aligned to 4, or nullptr.
void* heap_alloc(NearHeap& heap, size_t size);
// Gives a block back; nullptr is ignored.
void heap_free(NearHeap& heap, void* block);
// The largest block heap_alloc could give now.
size_t heap_largest(NearHeap& heap);
