// Partition tables and the block-device information behind a partition device.
#include "pc/disk_image.h"

#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Checks three lookups: a partition entry in a boot sector built by hand, a partition's disk and
// start in a directory tree made for the test, and the disk behind a path that is no block device.
// None of them needs a real disk.
TEST(MbrPartition, ReadsPrimaryEntriesAndRefusesEmptyOnes) {
    uint8_t sector[512] = {};
    // Entries count from 1: n = 4 starts at 446 + 48 = 494 and ends at 509, just below the
    // signature. The fields at e + 8 and e + 12 are not 4-byte aligned within the sector, hence
    // memcpy.
    auto put = [&](int n, uint8_t type, uint32_t first, uint32_t count) {
        uint8_t* e = sector + 446 + 16 * (n - 1);
        e[4] = type;
        std::memcpy(e + 8, &first, 4);
        std::memcpy(e + 12, &count, 4);
    };
    put(1, 0x06, 63, 20000);
    put(2, 0x00, 20063, 100); // no type
    put(3, 0x0C, 30000, 0);   // no sectors
    // The count has its top bit set, so sign extension into the 64-bit result would show.
    put(4, 0x83, 0x12345678, 0x9ABCDEF0);
    uint64_t first = 0;
    uint64_t count = 0;
    // Entry 1 is already valid, so only the missing signature can refuse it.
    EXPECT_FALSE(mbr_partition(sector, 1, first, count)); // no signature yet
    sector[510] = 0x55;
    sector[511] = 0xAA;
    struct Case {
        int n;
        bool found;
        uint64_t first, count;
    } cases[] = {{0, false, 0, 0},     {1, true, 63, 20000}, {2, false, 0, 0},
                 {3, false, 0, 0},     {4, true, 0x12345678, 0x9ABCDEF0}, {5, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        first = count = 0;
        EXPECT_EQ(mbr_partition(sector, c.n, first, count), c.found);
        if (c.found) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(count, c.count);
        }
    }
}

// A sysfs tree in miniature: /sys/dev/block/M:m links to the device's
// directory, and a partition's directory lies in its disk's.
TEST(SysfsPartition, FindsTheParentDiskAndTheStart) {
    const TempDir scratch("pcsysfs");
    const std::filesystem::path root = scratch.path;
    const std::filesystem::path disk = root / "devices/pci0/block/sdb";
    std::filesystem::create_directories(disk / "sdb1");
    std::filesystem::create_directories(root / "dev/block");
    // Each temporary stream closes at the end of its statement, so the text is on disk before the
    // lookups.
    std::ofstream(disk / "sdb1/partition") << "1\n";
    std::ofstream(disk / "sdb1/start") << "2048\n";
    std::ofstream(disk / "dev") << "8:16\n";
    // A relative target resolves from the link's own directory, root/dev/block, so two steps up
    // reach root.
    std::filesystem::create_directory_symlink("../../devices/pci0/block/sdb/sdb1",
                                              root / "dev/block/8:17");
    std::filesystem::create_directory_symlink("../../devices/pci0/block/sdb",
                                              root / "dev/block/8:16");
    std::string parent;
    uint64_t start = 0;
    EXPECT_TRUE(sysfs_partition(root / "dev/block/8:17", parent, start));
    EXPECT_EQ(parent, "sdb");
    EXPECT_EQ(start, 2048u);
    // A whole disk has no partition file; 9:0 below has no link at all.
    EXPECT_FALSE(sysfs_partition(root / "dev/block/8:16", parent, start));
    EXPECT_FALSE(sysfs_partition(root / "dev/block/9:0", parent, start));
}

TEST(DiskBehind, AnImageFileIsItsOwnDisk) {
    const DiskBehind behind = disk_behind("/tmp");
    EXPECT_EQ(behind.path, "/tmp");
    EXPECT_EQ(behind.volume_start, 0u);
}

} // namespace
