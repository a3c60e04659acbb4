// Which BIOS disk holds a drive, as the system itself tells it: 0 and 1
// the floppy units, 0x80 + k the hard disks. A hard disk's drive letters
// follow its partitions, so D: may be a second partition of the first disk.
#pragma once

// The BIOS disk that holds drive (0 = A:), or -1 where the system cannot
// tell.
int drive_bios_disk(int drive);
