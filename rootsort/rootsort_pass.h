// One run of rootsort, the same in both builds: read the root directory of
// the floppy in drive A:, clear the dead entries, sort, write it back.
#pragma once
#include "floppy_disk.h"

constexpr int rootsort_ok = 0;
constexpr int rootsort_failed = 255;

// rootsort_ok when the directory was written back and synced; rootsort_failed
// when nothing was written (no disk, a disk in use, no 1.44 MB layout, a
// volume too small for it, a failed read) or when the write-back failed.
int rootsort_pass(FloppyDisk& disk);
