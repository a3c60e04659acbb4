// The DOS disk reset (interrupt 21h, function 0Dh): makes what the disk
// services wrote durable and forgets every open disk, so the next access reads
// the disk in the drive afresh.
#pragma once

// When it returns 0, every sector written since the last reset is on its disk.
// A disk that cannot take them raises the critical error of a failed write
// (0x0A, or 0 write-protected): Retry tries again, Abort fails the reset.
// Returns 0, or -1 with errno set when a disk failed; the other disks are
// made durable and forgotten all the same. errno is kept on success.
int dos_disk_reset();
