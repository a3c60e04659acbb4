// Whether the writes a save is about to make can all be made: a process may
// be allowed to write a file only up to some offset (the file-size limit),
// and a save that met it half-way would leave part of the range old and
// part new.
#pragma once
#include <cstdint>

// drive: 0 = A:. False, with errno set to EFBIG, when count sectors from
// sector on (sector -1: the master boot sector first, then logical sectors
// from 0 on) lie in a file that this process may not write that far. True
// otherwise, also for a drive whose disk cannot be reached, whose writes then
// fail on their own.
bool disk_writes_fit(int16_t drive, int32_t sector, int32_t count);
