// The disk that rootsort's pass works on: drive A:, in whole 512-byte
// logical sectors of its volume. Each build serves it in its own way, the
// floppy image or block device on Linux (floppy_image.h), DOS's absolute
// disk read and write on DOS (dos/floppy_sectors.h); each defines the
// record FloppyDisk that holds what it needs. The pass calls them in this
// order: open, read and the volume's size, write, sync, close.
#pragma once
#include <cstdint>

struct FloppyDisk;

// Makes the drive ready for the pass; false when it cannot be used (no
// disk, or a disk in use by others). After a failed open nothing else is
// called but disk_close.
bool disk_open(FloppyDisk& disk);

// count sectors from logical sector first into or out of buf (count * 512
// bytes); false unless all of them moved.
bool disk_read(FloppyDisk& disk, uint16_t first, uint16_t count, uint8_t* buf);
bool disk_write(FloppyDisk& disk, uint16_t first, uint16_t count, const uint8_t* buf);

// Makes what was written durable and what is cached of the disk current;
// false when that fails.
bool disk_sync(FloppyDisk& disk);

// How many logical sectors the volume holds, as far as the pass needs to
// know (at most a little over 4 billion).
uint32_t disk_sectors(FloppyDisk& disk);

// Lets the drive go; false when that reports a failure (a late write error).
bool disk_close(FloppyDisk& disk);
