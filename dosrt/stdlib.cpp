// The C library's heap, sorting, decimal readings, error texts and the last
// system error number, over the runtime's portable pieces.
#include "dosrt/decimal_text.h"
#include "dosrt/error_text.h"
#include "dosrt/near_heap.h"
#include "dosrt/sort.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
int errno = 0;
extern uint8_t __heap_start[];
}

namespace {
// The stack keeps this much of the top of the data segment: the save's
// transfer buffer of 32 KB lies on it, and the help text's table of 19 KB.
constexpr uint32_t stack_reserve = 0x9000;
constexpr uint32_t segment_top = 0xFFF0;

NearHeap heap;
bool heap_ready = false;

NearHeap& near_heap() {
    if (!heap_ready) {
        const auto start = reinterpret_cast<uintptr_t>(__heap_start);
        const uint32_t end = segment_top - stack_reserve;
        heap_init(heap, __heap_start, start < end ? end - start : 0);
        heap_ready = true;
    }
    return heap;
}

char unknown_error[32];
} // namespace

extern "C" {

void* malloc(size_t size) {
    void* block = heap_alloc(near_heap(), size);
    if (block == nullptr) errno = ENOMEM;
    return block;
}

void* calloc(size_t count, size_t size) {
    if (size != 0 && count > static_cast<size_t>(-1) / size) return nullptr;
    void* block = malloc(count * size);
    if (block != nullptr) memset(block, 0, count * size);
    return block;
}

void free(void* block) { heap_free(near_heap(), block); }

void qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
    sort_records(base, count, size, compare);
}

long strtol(const char* text, char** end, int base) {
    DecimalReading r = read_integer(text, base);
    if (end != nullptr) *end = const_cast<char*>(r.end);
    if (r.out_of_range) errno = ERANGE;
    return r.value;
}

long atol(const char* text) { return read_integer(text, 10).value; }
int atoi(const char* text) { return read_integer(text, 10).value; }

char* strerror(int errnum) { return const_cast<char*>(error_text(errnum, unknown_error)); }

[[noreturn]] void dos_assert_failed(const char* expression, const char* file, int line) {
    fprintf(stderr, "Assertion failed: %s, file %s, line %i\r\n", expression, file, line);
    exit(3);
}

} // extern "C"
