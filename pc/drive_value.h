// How a drive's value and a master boot sector's partition entries are read:
// one reading for trelvox's drive table and for rootsort. A value is the
// path of an image file or block device, optionally followed by @N for
// primary partition N (1 to 4) of the MBR at its start. Nothing here looks
// at the environment, a file or the screen, so both programs and both
// builds compile it as it is.
#pragma once
#include <cstddef>
#include <cstdint>

// The value of drive `drive` (0 = A:, 1 = B:, ...) given what its variable
// holds (`set`, nullptr when unset): `set` unless it is unset or empty, then
// /dev/fd0 for A: and /dev/fd1 for B:; nullptr for any other letter (no
// drive) and for a drive outside A: to Z:.
const char* drive_value(int drive, const char* set);

// The primary partition that a trailing @1 to @4 of `value` names, or 0 for
// the whole file or device; any other @ (@0, @5, @ in the middle) is part of
// the path. `path_length` is set to the length of the path without the @N.
int drive_partition(const char* value, size_t& path_length);

// Primary partition n (1 to 4) of a master boot sector of 512 bytes: its first
// sector and its length in sectors. False when the sector carries no 55h AAh
// signature or the entry is empty (no type, or no sectors); first and count
// are then left alone.
bool mbr_partition(const uint8_t* boot_sector, int n, uint64_t& first, uint64_t& count);
