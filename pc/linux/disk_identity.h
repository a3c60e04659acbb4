// What a disk is on Linux, whatever name reaches it: an image file, every
// loop device over it (loops over loops included) and their partitions, a
// partition device and its parent disk all show bytes of one disk. The
// kernel is asked, not the names: sysfs for the block devices and their
// partitions, the loop driver itself for what lies behind each loop device.
// Both trelvox's saves and rootsort link this; it needs nothing else of pc/.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The physical disk behind the image or device at path. For a partition block
// device (/dev/sdb1) it is the parent disk (/dev/sdb) and volume_start is the
// partition's first sector on it; for anything else it is path itself, from 0.
struct DiskBehind {
    std::string path;
    uint64_t volume_start = 0; // in sectors
};
DiskBehind disk_behind(const std::string& path);

// Reads the block-device information of entry, a device's directory in sysfs
// (/sys/dev/block/8:17): when it is a partition, the parent disk's name and the
// partition's first sector on it.
bool sysfs_partition(const std::string& entry, std::string& parent_name, uint64_t& start);

// The whole of a file of the kernel's (sysfs, /proc) as it reads now; false,
// with errno, when it cannot be opened or a read fails.
bool read_whole_file(const std::string& path, std::string& text);

// One thing that holds bytes of a disk: a block device by its device number,
// or a regular file by its file system's device and its inode.
struct DiskNode {
    bool block = false;
    dev_t dev = 0; // st_rdev of a block device, st_dev of a file
    ino_t ino = 0; // 0 for a block device
    bool operator==(const DiskNode&) const = default;
};
// The node that fstat's answer describes.
DiskNode disk_node_of(const struct stat& st);

constexpr uint64_t to_the_end = UINT64_MAX;

// A block device of the host, as sysfs and the loop driver describe it.
struct BlockDevice {
    std::string name; // under /sys/block, and its node under /dev
    dev_t dev = 0;
    // A partition: its disk's device number, and where it lies on that disk.
    bool partition = false;
    dev_t parent = 0;
    uint64_t start = 0, size = 0; // bytes
    // A bound loop device: what lies behind it, from the loop driver (from
    // sysfs when its node may not be opened), and the window of that it
    // shows (a size limit of 0 runs to the end).
    bool loop = false;
    DiskNode backing;
    uint64_t offset = 0, sizelimit = 0;
    std::string backing_path; // the loop driver's name for it, as sysfs gives it
};

// Where the host keeps what is read; tests point these at trees of their own.
struct HostTree {
    std::string sys_dir = "/sys";
    std::string dev_dir = "/dev";
};

// Every disk of sys_dir/block with its partitions, and for each loop device
// (major 7) what LOOP_GET_STATUS64 on its node in dev_dir tells. A node that
// this process may not open (EACCES, EPERM: a user's, not root's) is told by
// sysfs instead: the name the loop driver has for its backing, stat'ed, and
// the window. false when any of it cannot be read or asked (a directory or
// file that cannot be opened, for whatever reason, a node that is not the
// device sysfs names, a loop device that cannot be opened for another
// reason, or one whose backing sysfs cannot tell: a file removed since, a
// name that does not stand or is no file or block device), since then
// nobody can tell what the disks are; errno says why.
bool read_block_devices(const HostTree& tree, std::vector<BlockDevice>& devices);

// The device of that number among them, or null.
const BlockDevice* find_block_device(const std::vector<BlockDevice>& devices, dev_t dev);

// A name of a disk and the bytes of it that matter, [first, end) of that
// node's own bytes.
struct DiskName {
    DiskNode node;
    uint64_t first = 0, end = to_the_end;
};

// Every name of the bytes [first, end) of `start`, itself first: a partition
// leads to its disk, a loop device to what lies behind it, and every node to
// the loop devices over it and the partitions on it whose windows overlap
// those bytes, each with the part of its own bytes that does. false when the
// chain does not end (loops that form a ring, or are stacked past reason).
bool disk_names(const std::vector<BlockDevice>& devices, const DiskName& start,
                std::vector<DiskName>& names);

// The node under dev_dir of a block device (sysfs writes a / of its name as
// !), or "" when it is not there as that device.
std::string device_node(const HostTree& tree, const BlockDevice& device);

// The lock of a disk's identity: flock(LOCK_EX), waiting, on every name of
// the disk that the open regular file or block device fd is: fd's own node,
// the disk under a partition, what lies behind a loop device (recursively),
// and every loop device and partition over each of those, in one fixed
// order (device number, then file system device and inode, of the node
// locked, highest first, so that a partition comes before its disk as a
// lock of the partition and then of its disk always came), so that two
// programs never wait on each other round. fd itself is locked as it is;
// the descriptors opened to lock the other names are added to `opened`, and
// closing them and fd lets go. A lock of one name, as of the image or the
// device alone, still meets this one on that name. false, with errno, when
// a name cannot be found or opened (sysfs or /dev unreadable, a loop device
// or its backing file that cannot be opened): the caller refuses; what was
// opened is in `opened` either way. So a user who may not open the loop
// devices locks every file but one that such a device lies over.
bool disk_identity_lock(int fd, std::vector<int>& opened, const HostTree& tree = {});
