// Whether the disk behind drive A: is in use by a mounted file system, so
// that its root directory is not rewritten under the kernel's feet.
#pragma once
#include "pc/linux/disk_identity.h"

#include <cstdint>
#include <string>
#include <vector>

// Where the host describes its mounts (proc_dir/self/mountinfo), besides
// its block and loop devices (sys_dir/block) and their nodes (dev_dir);
// tests point these at trees of their own.
struct MountTables : HostTree {
    std::string proc_dir = "/proc";
};

// true when the bytes [first, end) of the image file or block device open
// as fd may be in use by a mount, told by identity, not by name. Every name
// of those bytes (disk_identity.h: loop devices over the file, loops over
// those, partitions, the disk under a partition) is looked at:
// - a block device among them mounted here (mountinfo), or a file system
//   mounted straight from one of them (a FUSE mount of the image);
// - every block device among them but fd's own and the disks it lies on
//   opened exclusively (O_EXCL): the kernel refuses that with EBUSY while
//   the device is mounted or held, in any mount namespace.
// true as well when anything needed cannot be read or opened, for whatever
// reason, since then nobody can tell. The exclusive opens made are added to
// `held`: kept open until the run ends, they stop a mount of those devices
// meanwhile.
bool is_mounted(int fd, uint64_t first, uint64_t end, std::vector<int>& held,
                const MountTables& tables = {});
