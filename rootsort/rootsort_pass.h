// One run of rootsort: read the root directory of the floppy in drive A:,
// clear the dead entries, sort, write it back.
#pragma once
#include "floppy_image.h"
#include "mount_check.h"

constexpr int rootsort_ok = 0;
constexpr int rootsort_failed = 255;

struct RootsortSetup {
    FloppyDrive drive;
    MountTables mounts;
    ImageTrace* trace = nullptr; // when set, records every transfer made
};

// rootsort_ok when the directory was written back and synced; rootsort_failed
// when nothing was written (no disk, no 1.44 MB layout, a volume too small
// for it, mounted, a failed read) or when the write-back failed.
int rootsort_pass(const RootsortSetup& setup);
