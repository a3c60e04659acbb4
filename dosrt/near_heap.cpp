// A first-fit heap of blocks laid end to end. Each block starts with a
// four-byte word: its whole length (a multiple of 4) and, in bit 0, whether
// it is in use. Free neighbours are merged as the search walks over them,
// so freeing is constant time and the heap never holds two free blocks in a
// row where a request looks.
#include "dosrt/near_heap.h"

namespace {
constexpr uint32_t used_bit = 1;
constexpr size_t header = 4;

uint32_t& word_at(uint8_t* p) { return *reinterpret_cast<uint32_t*>(p); }
uint32_t length_of(uint8_t* p) { return word_at(p) & ~uint32_t{3}; }
bool is_free(uint8_t* p) { return (word_at(p) & used_bit) == 0; }

// Merges the free blocks that follow the free block at p into it.
void merge_following(NearHeap& heap, uint8_t* p) {
    for (;;) {
        uint8_t* next = p + length_of(p);
        if (next >= heap.end || !is_free(next)) return;
        word_at(p) = length_of(p) + length_of(next);
    }
}
} // namespace

void heap_init(NearHeap& heap, void* start, size_t size) {
    auto* s = static_cast<uint8_t*>(start);
    const auto misalign = reinterpret_cast<uintptr_t>(s) & 3;
    if (misalign != 0) {
        s += 4 - misalign;
        size = size > 4 - misalign ? size - (4 - misalign) : 0;
    }
    size &= ~size_t{3};
    heap.start = s;
    heap.end = s + size;
    if (size >= header) word_at(s) = static_cast<uint32_t>(size);
}

void* heap_alloc(NearHeap& heap, size_t size) {
    if (size > static_cast<size_t>(heap.end - heap.start)) return nullptr;
    const auto need = static_cast<uint32_t>((size + header + 3) & ~size_t{3});
    for (uint8_t* p = heap.start; p + header <= heap.end; p += length_of(p)) {
        if (!is_free(p)) continue;
        merge_following(heap, p);
        const uint32_t have = length_of(p);
        if (have < need) continue;
        // Split off the rest when it can stand as a block of its own.
        if (have - need >= header + 4) {
            word_at(p + need) = have - need;
            word_at(p) = need | used_bit;
        } else {
            word_at(p) = have | used_bit;
        }
        return p + header;
    }
    return nullptr;
}

void heap_free(NearHeap&, void* block) {
    if (block == nullptr) return;
    uint8_t* p = static_cast<uint8_t*>(block) - header;
    word_at(p) &= ~used_bit;
}

size_t heap_largest(NearHeap& heap) {
    size_t best = 0;
    for (uint8_t* p = heap.start; p + header <= heap.end; p += length_of(p)) {
        if (!is_free(p)) continue;
        merge_following(heap, p);
        if (length_of(p) - header > best) best = length_of(p) - header;
    }
    return best;
}
