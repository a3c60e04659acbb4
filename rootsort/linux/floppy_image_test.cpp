// The drive name from DRIVE_A and the check of the boot sector's layout.
#include "floppy_image.h"
#include "testing/rootsort_test_floppy.h"

#include <gtest/gtest.h>

using namespace test_floppy;

namespace {

struct DriveCase {
    const char* value; // null: unset
    // Path left once a partition suffix has been split off.
    const char* path;
    // 0 when no suffix was split off, else the N of path@N.
    int partition;
};

const DriveCase drive_cases[] = {
    {nullptr, "/dev/fd0", 0},
    {"", "/dev/fd0", 0},
    {"/tmp/disk.img", "/tmp/disk.img", 0},
    {"/tmp/disk.img@1", "/tmp/disk.img", 1},
    {"/tmp/disk.img@4", "/tmp/disk.img", 4},
    {"/tmp/disk.img@5", "/tmp/disk.img@5", 0},
    {"/tmp/disk@home.img", "/tmp/disk@home.img", 0},
};

TEST(DriveA, NamesThePathAndPartition) {
    for (const auto& c : drive_cases) {
        // The 1 lets each row replace the value the row before it left behind.
        c.value != nullptr ? setenv("DRIVE_A", c.value, 1) : unsetenv("DRIVE_A");
        FloppyDrive d = drive_a();
        EXPECT_EQ(d.path, c.path) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(d.partition, c.partition) << (c.value ? c.value : "(unset)");
    }
    // Later tests in this process would otherwise inherit the last row's drive.
    unsetenv("DRIVE_A");
}

struct BpbCase {
    const char* what;
    uint16_t per_sector, reserved;
    uint8_t fats;
    uint16_t root_count, total, per_fat;
    bool accepted;
};

// The rows from "1024-byte sectors" to "2879 sectors" each change a single field of the accepted
// first row, so a check that ignored that field would fail on its row.
const BpbCase bpb_cases[] = {
    {"1.44 MB", 512, 1, 2, 224, 2880, 9, true},
    {"720 KB", 512, 1, 2, 112, 1440, 3, false},
    {"1.2 MB", 512, 1, 2, 224, 2400, 7, false},
    {"2.88 MB", 512, 1, 2, 240, 5760, 9, false},
    {"1024-byte sectors", 1024, 1, 2, 224, 2880, 9, false},
    {"two reserved sectors", 512, 2, 2, 224, 2880, 9, false},
    {"one FAT", 512, 1, 1, 224, 2880, 9, false},
    {"FATs of 8 sectors", 512, 1, 2, 224, 2880, 8, false},
    {"112 root entries", 512, 1, 2, 112, 2880, 9, false},
    {"2879 sectors", 512, 1, 2, 224, 2879, 9, false},
    {"no BPB at all", 0, 0, 0, 0, 0, 0, false},
};

TEST(BootSector, OnlyThe1440kLayoutPasses) {
    for (const auto& c : bpb_cases) {
        uint8_t boot[sector_size] = {};
        put_bpb(boot, c.per_sector, c.reserved, c.fats, c.root_count, c.total, c.per_fat);
        EXPECT_EQ(is_1440k_boot_sector(boot), c.accepted) << c.what;
    }
}

TEST(BootSector, TakesTheLargeSectorCountWhenTheSmallOneIsZero) {
    uint8_t boot[sector_size] = {};
    put_bpb(boot, 512, 1, 2, 224, 0, 9);
    EXPECT_FALSE(is_1440k_boot_sector(boot));
    // The four-byte sector count at offset 32 is little-endian: 0x40 + 0x0B * 256 = 64 + 2816,
    // with bytes 34 and 35 still zero.
    boot[32] = 0x40, boot[33] = 0x0B; // 2880
    EXPECT_TRUE(is_1440k_boot_sector(boot));
}

} // namespace
