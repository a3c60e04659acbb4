// The quicksort: the middle record as the pivot, moved to the front so that
// it keeps its place while the others are partitioned around it; the smaller
// side is sorted by recursion and the larger one by the loop, so the depth
// stays logarithmic. Short runs are finished by insertion. Records are
// swapped byte by byte, whatever their size.
#include "dosrt/sort.h"

#include <cstdint>

namespace {
void swap_records(uint8_t* a, uint8_t* b, size_t size) {
    if (a == b) return;
    for (size_t i = 0; i < size; i++) {
        uint8_t t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

void insertion_sort(uint8_t* base, size_t count, size_t size, RecordCompare compare) {
    for (size_t i = 1; i < count; i++)
        for (size_t j = i; j > 0 && compare(base + (j - 1) * size, base + j * size) > 0; j--)
            swap_records(base + (j - 1) * size, base + j * size, size);
}

void quicksort(uint8_t* base, size_t count, size_t size, RecordCompare compare) {
    while (count > 8) {
        swap_records(base, base + (count / 2) * size, size);
        // Records 1 .. last-1 below the pivot, the rest above or equal.
        size_t last = 1;
        for (size_t i = 1; i < count; i++) {
            if (compare(base + i * size, base) < 0) {
                swap_records(base + i * size, base + last * size, size);
                last++;
            }
        }
        swap_records(base, base + (last - 1) * size, size);
        size_t below = last - 1;
        size_t above = count - last;
        if (below < above) {
            quicksort(base, below, size, compare);
            base += last * size;
            count = above;
        } else {
            quicksort(base + last * size, above, size, compare);
            count = below;
        }
    }
    insertion_sort(base, count, size, compare);
}
} // namespace

void sort_records(void* base, size_t count, size_t size, RecordCompare compare) {
    if (size == 0) return;
    quicksort(static_cast<uint8_t*>(base), count, size, compare);
}
