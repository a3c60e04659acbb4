// Whether the disk behind drive A: is in use by a mounted file system, so
// that its root directory is not rewritten under the kernel's feet.
#pragma once
#include <cstdint>
#include <string>
#include <sys/stat.h>

// Where the host describes its mounts (proc_dir/self/mountinfo) and its
// block and loop devices (sys_dir/block); tests point these at trees of
// their own.
struct MountTables {
    std::string proc_dir = "/proc";
    std::string sys_dir = "/sys";
};

// true when the bytes [first, end) of the image file or block device `image`
// (as fstat gives it) are in use by a mount, told by identity, not by name:
// - a file system mounted from the image itself (a FUSE mount of the file);
// - a mounted loop device, or a mounted partition of one, whose backing file
//   is the same file (device and inode) and whose part of it overlaps
//   [first, end); a loop device whose backing file is gone or cannot be
//   looked at counts as the image's;
// - for a block device: the device mounted, or a partition of it, or a loop
//   device over it; a loop device is followed to its own backing file.
// true as well when the mounts or the devices cannot be read, since then
// nobody can tell.
bool is_mounted(const struct stat& image, int64_t first, int64_t end,
                const MountTables& tables = {});
