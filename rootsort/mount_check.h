// Whether the disk behind drive A: is in use by a mounted file system, so
// that its root directory is not rewritten under the kernel's feet.
#pragma once
#include <string>

// Where the host's mount table and its block devices are described; tests
// point these at files of their own.
struct MountTables {
    std::string mounts_file = "/proc/self/mounts";
    std::string sys_block_dir = "/sys/block";
};

// true when `path` (an image file or block device) or a partition of it, or a
// loop device backed by it or a partition of that, is the source of a mount;
// true as well when the mount table cannot be read, since then nobody can
// tell. A path that names nothing is not mounted.
bool is_mounted(const std::string& path, const MountTables& tables = {});
