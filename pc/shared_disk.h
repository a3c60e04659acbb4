// What a save must know of the disk behind a drive besides its sectors:
// whether the drive's volume begins at the disk's first sector, so that
// sector -1 and logical sector 0 are one sector, and a lock that keeps the
// saves of other programs off the disk while a save reads and writes it.
#pragma once
#include <cstdint>

// drive: 0 = A:. True for a disk without partitions: a floppy, or a whole
// disk or its image used as the drive (the volume starts at its physical
// sector 0). False for a partition, and for a drive with no disk to reach.
bool volume_at_disk_start(int16_t drive);

// Takes an exclusive advisory lock on the image or device behind drive (and
// on the disk's other names, such as the physical disk behind a partition
// device), waiting while another program holds one; the DOS disk reset that
// ends the command lets it go. The lock is taken on the open file that the
// command's transfers then go through, at the first of them when the disk
// cannot be opened yet, so what the command reads and what it writes are one
// file. Where only one program runs at a time (DOS) there is no other
// program to keep off, and nothing is locked.
void disk_lock(int16_t drive);
