// The drive table: which disk or directory a drive letter names. DRIVE_A to
// DRIVE_Z hold a path, optionally followed by @N for primary partition N of
// the MBR at its start; unset A: and B: are the floppy drives /dev/fd0 and
// /dev/fd1, and any other unset letter is no drive.
#pragma once
#include <string>

enum class DriveKind {
    none,      // no such drive
    missing,   // the path names nothing (a drive without its disk)
    image,     // anything else: the disk services take an image file or a block device
    directory, // a directory: a file-system drive, no sector access
};

struct DriveMap {
    DriveKind kind = DriveKind::none;
    std::string path; // without the @N
    int partition = 0; // 1 to 4, or 0 for the whole file or device
};

// drive: 0 = A:, 1 = B:, ... 25 = Z:; anything else is no drive. Looks at
// the path (stat) but never opens it.
DriveMap drive_map(int drive);
