// Far memory. A DOS program sees what lies free below 640 KB; here the free
// size is a fixed 64,000,000 bytes, so page numbers (2000 bytes a page) stay
// within 16 bits. The block is mapped, not filled, so an unused buffer costs
// no resident memory.
#include "pc/far_memory.h"
#include "pc/linux/stand_in.h"

#include <cstring>
#include <map>
#include <sys/mman.h>

namespace {
constexpr int32_t default_free = 64000000;
int32_t free_size = default_free;
bool fail = false;
std::map<uint8_t*, size_t> blocks;
} // namespace

int32_t far_free_size() { return free_size; }

uint8_t* far_alloc(int32_t size) {
    if (fail || size <= 0) return nullptr;
    void* p = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // Ordinary pages, without a large-page hint. The hint speeds up loads
    // run back to back, but a large page must come from a large free block,
    // and on a machine that was idle those are the blocks a virtual machine
    // has handed back to its host: the first load then lags behind a plain
    // read into fresh memory (see docs/PERFORMANCE.md).
    auto* block = static_cast<uint8_t*>(p);
    blocks[block] = static_cast<size_t>(size);
    return block;
}

void far_free(uint8_t* block) {
    auto it = blocks.find(block);
    if (it == blocks.end()) return;
    munmap(it->first, it->second);
    blocks.erase(it);
}

void far_copy(uint8_t* dst, const uint8_t* src, int32_t count) {
    if (count > 0) std::memmove(dst, src, static_cast<size_t>(count));
}

void far_set(uint8_t* dst, uint8_t value, int32_t count) {
    if (count > 0) std::memset(dst, value, static_cast<size_t>(count));
}

int32_t far_find(const uint8_t* hay, int32_t hay_len, const uint8_t* needle, int32_t needle_len) {
    if (hay_len < needle_len || needle_len <= 0) return -1;
    // The C library's substring search: linear time whatever the bytes hold.
    const void* hit = memmem(hay, static_cast<size_t>(hay_len), needle, static_cast<size_t>(needle_len));
    return hit == nullptr ? -1 : static_cast<int32_t>(static_cast<const uint8_t*>(hit) - hay);
}

uint8_t* far_near_view(HugePtr p, int32_t) { return p; }

void far_memory_set(int32_t size, bool fail_alloc) {
    free_size = size;
    fail = fail_alloc;
}

void far_memory_reset() {
    free_size = default_free;
    fail = false;
}
