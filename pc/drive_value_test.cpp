// The one reading of drive values and partition entries, as tables of cases.
#include "pc/drive_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Null and "" must behave alike. 25 is Z:, the last drive; 26 and -1 give no drive even with a
// value set.
TEST(DriveValue, UnsetOrEmptyAAndBAreTheFloppyDrives) {
    struct Case {
        int drive;
        const char* set;
        const char* value; // nullptr: no drive
    } cases[] = {
        {0, nullptr, "/dev/fd0"}, {1, nullptr, "/dev/fd1"}, {2, nullptr, nullptr},
        {0, "", "/dev/fd0"},      {1, "", "/dev/fd1"},      {2, "", nullptr},
        {2, "hd.img", "hd.img"},  {25, "z.img", "z.img"},   {26, "x.img", nullptr},
        {-1, "x.img", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.drive) + " " + (c.set != nullptr ? c.set : "(unset)"));
        const char* got = drive_value(c.drive, c.set);
        // A missing drive is a null pointer, while a found one is compared by its text, not its
        // address.
        if (c.value == nullptr)
            EXPECT_EQ(got, nullptr);
        else
            EXPECT_STREQ(got, c.value);
    }
}

// Only the last two characters count: "hd.img@12" ends in "12" and stays whole, and
// "/srv/a@1/hd.img@2" loses just its @2. "@1" leaves an empty path.
TEST(DriveValue, ATrailingAt1To4NamesAPartition) {
    struct Case {
        const char* value;
        std::string path;
        int partition;
    } cases[] = {
        {"hd.img@1", "hd.img", 1},        {"hd.img@2", "hd.img", 2},
        {"hd.img@3", "hd.img", 3},        {"hd.img@4", "hd.img", 4},
        {"hd.img@0", "hd.img@0", 0},      {"hd.img@5", "hd.img@5", 0},
        {"hd.img@12", "hd.img@12", 0},    {"hd.img@", "hd.img@", 0},
        {"/srv/a@b/hd.img", "/srv/a@b/hd.img", 0},
        {"/srv/a@1/hd.img@2", "/srv/a@1/hd.img", 2},
        {"@1", "", 1},                    {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // No case has a path of 99 characters, so a length left unset would show.
        size_t length = 99;
        EXPECT_EQ(drive_partition(c.value, length), c.partition);
        EXPECT_EQ(std::string(c.value, length), c.path);
    }
}

// A signed master boot sector with four entries, and what each reads as.
TEST(MbrPartition, ReadsPrimaryEntriesAndRefusesEmptyOnes) {
    uint8_t sector[512] = {};
    // Fills entry n in host byte order, which matches the disk's on a little-endian machine. Entry
    // 4 ends at byte 509, just short of the signature.
    auto put = [&](int n, uint8_t type, uint32_t first, uint32_t count) {
        uint8_t* e = sector + 446 + 16 * (n - 1);
        e[4] = type;
        std::memcpy(e + 8, &first, 4);
        std::memcpy(e + 12, &count, 4);
    };
    put(1, 0x06, 63, 20000);
    put(2, 0x00, 20063, 100); // no type
    put(3, 0x0C, 30000, 0);   // no sectors
    // The count has its top bit set, and must widen to 64 bits without turning into a
    // sign-extended number.
    put(4, 0x83, 0x12345678, 0x9ABCDEF0);
    uint64_t first = 0;
    uint64_t count = 0;
    EXPECT_FALSE(mbr_partition(sector, 1, first, count)); // no signature yet
    sector[510] = 0x55;
    EXPECT_FALSE(mbr_partition(sector, 1, first, count)); // half of it
    sector[511] = 0xAA;
    struct Case {
        int n;
        bool found;
        uint64_t first, count;
    } cases[] = {{0, false, 0, 0},     {1, true, 63, 20000}, {2, false, 0, 0},
                 {3, false, 0, 0},     {4, true, 0x12345678, 0x9ABCDEF0}, {5, false, 0, 0},
                 {-1, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // 7 stands in no entry, so finding it afterwards proves that a refused call left both
        // outputs alone.
        first = count = 7;
        EXPECT_EQ(mbr_partition(sector, c.n, first, count), c.found);
        EXPECT_EQ(first, c.found ? c.first : 7);
        EXPECT_EQ(count, c.found ? c.count : 7);
    }
}

} // namespace
