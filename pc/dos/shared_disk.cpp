// The disk behind a drive under DOS. A floppy drive (A: or B:, BIOS disks
// below 80h) holds a disk without partitions, whose volume begins at its
// first sector; every hard-disk drive letter is a partition, since DOS finds
// its hard-disk drives in the partition tables. DOS runs one program at a
// time, so no other program can save to the disk meanwhile: there is nothing
// to lock.
#include "pc/shared_disk.h"

bool volume_at_disk_start(int16_t drive) { return drive >= 0 && drive < 2; }

void disk_lock(int16_t) {}
