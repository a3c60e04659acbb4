// The writes of a save under DOS: absolute sectors of a disk, which no limit
// on the size of a file reaches, so every run the disk holds can be written.
#include "pc/disk_write_limit.h"

bool disk_writes_fit(int16_t, int32_t, int32_t) { return true; }
