// qsort for the DOS runtime: a quicksort over records of any size.
#pragma once
#include <cstddef>

using RecordCompare = int (*)(const void*, const void*);

void sort_records(void* base, size_t count, size_t size, RecordCompare compare);
