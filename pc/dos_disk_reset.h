// The DOS disk reset (interrupt 21h, function 0Dh): flushes what the disk
// services wrote and forgets every open disk, so the next access reads the
// disk in the drive afresh.
#pragma once

// Syncs (fdatasync) every image file or device written since the last reset,
// then closes every file the disk services keep open. A failed sync raises
// the critical error of a failed write (0x0A, or 0 write-protected): Retry
// syncs again, Abort fails the reset. Returns 0, or -1 with errno set when a
// sync failed; the other files are synced and closed all the same. errno is
// kept on success.
int dos_disk_reset();
