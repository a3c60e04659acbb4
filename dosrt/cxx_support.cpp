// What compiled C++ needs of its runtime without exceptions or RTTI: new
// and delete over the near heap, the hook of a pure virtual call, the
// registration of static destructors, and 64-bit division, which the 386
// has no instruction for.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

void* operator new(size_t size) {
    void* block = malloc(size);
    if (block == nullptr) {
        fputs("Out of memory", stderr);
        exit(1);
    }
    return block;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }

extern "C" {
void* __dso_handle = nullptr;

// Static objects are never destroyed: the program ends through DOS.
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }

[[noreturn]] void __cxa_pure_virtual() { abort(); }

namespace {
uint64_t divide(uint64_t n, uint64_t d, uint64_t* remainder) {
    if (d == 0) {
        // The 386 would raise its divide error; the program simply stops.
        abort();
    }
    uint64_t q = 0, r = 0;
    for (int bit = 63; bit >= 0; bit--) {
        r = r << 1 | (n >> bit & 1);
        if (r >= d) {
            r -= d;
            q |= uint64_t{1} << bit;
        }
    }
    if (remainder != nullptr) *remainder = r;
    return q;
}

uint64_t magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }
} // namespace

uint64_t __udivdi3(uint64_t n, uint64_t d) { return divide(n, d, nullptr); }

uint64_t __umoddi3(uint64_t n, uint64_t d) {
    uint64_t r;
    divide(n, d, &r);
    return r;
}

int64_t __divdi3(int64_t n, int64_t d) {
    uint64_t q = divide(magnitude(n), magnitude(d), nullptr);
    return (n < 0) != (d < 0) ? -static_cast<int64_t>(q) : static_cast<int64_t>(q);
}

int64_t __moddi3(int64_t n, int64_t d) {
    uint64_t r;
    divide(magnitude(n), magnitude(d), &r);
    return n < 0 ? -static_cast<int64_t>(r) : static_cast<int64_t>(r);
}
}
