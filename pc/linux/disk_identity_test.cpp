// The identity of a disk: the block-device information behind a partition
// device, the names of a run of bytes, and the lock of them all, over sysfs
// trees made for the test and over real loop devices.
#include "pc/linux/disk_identity.h"

#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// A sysfs tree in miniature: /sys/dev/block/M:m links to the device's
// directory, and a partition's directory lies in its disk's.
TEST(SysfsPartition, FindsTheParentDiskAndTheStart) {
    const TempDir scratch("pcsysfs");
    const std::filesystem::path root = scratch.path;
    const std::filesystem::path disk = root / "devices/pci0/block/sdb";
    std::filesystem::create_directories(disk / "sdb1");
    std::filesystem::create_directories(root / "dev/block");
    std::ofstream(disk / "sdb1/partition") << "1\n";
    std::ofstream(disk / "sdb1/start") << "2048\n";
    std::ofstream(disk / "dev") << "8:16\n";
    std::filesystem::create_directory_symlink("../../devices/pci0/block/sdb/sdb1",
                                              root / "dev/block/8:17");
    std::filesystem::create_directory_symlink("../../devices/pci0/block/sdb",
                                              root / "dev/block/8:16");
    std::string parent;
    uint64_t start = 0;
    EXPECT_TRUE(sysfs_partition(root / "dev/block/8:17", parent, start));
    EXPECT_EQ(parent, "sdb");
    EXPECT_EQ(start, 2048u);
    EXPECT_FALSE(sysfs_partition(root / "dev/block/8:16", parent, start));
    EXPECT_FALSE(sysfs_partition(root / "dev/block/9:0", parent, start));
}

TEST(DiskBehind, AnImageFileIsItsOwnDisk) {
    const DiskBehind behind = disk_behind("/tmp");
    EXPECT_EQ(behind.path, "/tmp");
    EXPECT_EQ(behind.volume_start, 0u);
}

} // namespace
