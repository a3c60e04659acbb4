// The mount check over mount tables and device trees made for the test, and
// once over the host's own: an image is found by what it is, whatever name
// the mount table or the loop device gives it.
#include "mount_check.h"
#include "testing/rootsort_test_floppy.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace test_floppy;
namespace fs = std::filesystem;

namespace {

constexpr int64_t p1_first = 63 * sector_size; // partition 1 of the test image
// Partition 2 starts where partition 1 ends: (63 + 2880) * 512 = 1506816. Ranges are half open, so
// the two touch without overlapping, and a check that took the end as inclusive would fail the
// window tests.
constexpr int64_t p2_first = (63 + 2880) * sector_size;
constexpr int64_t p_length = 2880 * sector_size;

// Builds a small fake of the host under a temporary directory: image files, a mountinfo and a
// block tree. The image files are real, because the check calls stat on backing files and mount
// sources; the devices exist only as text files.
class MountCheck : public testing::Test {
protected:
    void SetUp() override {
        root = temp_dir();
        ASSERT_FALSE(root.empty());
        fs::create_directories(root + "/with space");
        image = root + "/with space/f.img";
        // The file is far shorter than the partition offsets used below. That does no harm, since
        // the check compares windows and never looks at the file's size.
        write_file(image, Bytes(4096, 0));
        other = root + "/other.img";
        write_file(other, Bytes(4096, 0));
        link = root + "/link.img";
        // The hard link shares the image's device and inode, and stat follows the symbolic link to
        // the same inode, so all three names must give the same answer.
        fs::create_hard_link(image, link);
        symlink = root + "/sym.img";
        fs::create_symlink(image, symlink);
        tables = empty_tables(root);
        // read_disks has to skip such an entry and carry on, not report failure, which would make
        // every image count as mounted. Tests that clear the whole block tree lose this entry.
        fs::create_directories(block() + "/vda"); // a disk without a dev file
    }
    void TearDown() override { fs::remove_all(root); }

    std::string block() const { return tables.sys_dir + "/block"; }
    // Creates the parent directories too, so entries can be written again after a test has removed
    // the block tree.
    void put(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        write_file(path, Bytes(text.begin(), text.end()));
    }
    void disk(const std::string& name, const std::string& devno) {
        put(block() + "/" + name + "/dev", devno + "\n");
    }
    // Offset and limit are in bytes; a limit of 0 leaves the window open to the file's end.
    void loop(const std::string& name, const std::string& devno, const std::string& backing,
              int64_t offset = 0, int64_t limit = 0) {
        disk(name, devno);
        put(block() + "/" + name + "/loop/backing_file", backing + "\n");
        put(block() + "/" + name + "/loop/offset", std::to_string(offset) + "\n");
        put(block() + "/" + name + "/loop/sizelimit", std::to_string(limit) + "\n");
    }
    // Takes bytes and writes 512-byte units, which read_disks multiplies back, so both values must
    // be multiples of 512: 2048 * 512 is written as 2048. The partition file only has to hold a
    // readable line, hence the fixed 1.
    void partition(const std::string& disk_name, const std::string& name, const std::string& devno,
                   int64_t start, int64_t length) {
        const std::string dir = block() + "/" + disk_name + "/" + name;
        put(dir + "/dev", devno + "\n");
        put(dir + "/partition", "1\n");
        put(dir + "/start", std::to_string(start / 512) + "\n");
        put(dir + "/size", std::to_string(length / 512) + "\n");
    }
    // A mountinfo holding the host's usual lines and one more of the test's.
    void mounts(const std::string& line) {
        // The first line has no optional field and the second has one, so the parser must search
        // for the "-" instead of counting fields. Their sources do not start with a slash and so
        // are never looked up as files. The added line brings its own newline.
        put(tables.proc_dir + "/self/mountinfo",
            "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
            "25 1 0:23 / /tmp rw shared:5 - tmpfs tmpfs rw\n" + line);
    }
    // The check can match either value: the device number against the block tree, or the source
    // path by stat. A blank in the source must already be escaped, since fields are split at
    // blanks.
    static std::string mount_of(const std::string& devno, const std::string& source) {
        return "90 25 " + devno + " / /mnt rw,relatime shared:9 - vfat " + source + " rw\n";
    }
    bool mounted(const std::string& path, int64_t first = 0, int64_t end = INT64_MAX) {
        struct stat st;
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return is_mounted(st, first, end, tables);
    }
    // A made-up stat result lets the tests ask about disks the host lacks. Type and st_rdev are
    // enough, because block devices are compared by st_rdev alone.
    static struct stat block_device(unsigned major_no, unsigned minor_no) {
        struct stat st{};
        st.st_mode = S_IFBLK | 0660;
        st.st_rdev = makedev(major_no, minor_no);
        return st;
    }

    std::string root, image, other, link, symlink;
    MountTables tables;
};

TEST_F(MountCheck, FindsTheImageByIdentityWhateverItsName) {
    // \040 is octal for 4 * 8 = 32, a blank. Left undecoded, the path would name no file and the
    // image's own mount would be missed.
    const std::string escaped_image = root + "/with\\040space/f.img";
    // The backing file is loop3's, and the line is the one mount added. Rows with device 0:50
    // match no disk in the tree, so only the source path can reveal them; the /dev/x row is the
    // reverse, found by number alone.
    struct Case {
        std::string what, backing, line;
        bool mounted;
    } cases[] = {
        {"nothing of ours mounted", image, "", false},
        {"the loop device backed by the image", image, mount_of("7:3", "/dev/loop3"), true},
        {"a partition of that loop device", image, mount_of("259:1", "/dev/loop3p1"), true},
        {"the loop device, under another name in the table", image, mount_of("7:3", "/dev/x"), true},
        {"another loop device", image, mount_of("7:30", "/dev/loop30"), false},
        {"the loop device of another image", image, mount_of("7:4", "/dev/loop4"), false},
        {"a loop device set up over a hard link", link, mount_of("7:3", "/dev/loop3"), true},
        {"a loop device set up over a symbolic link", symlink, mount_of("7:3", "/dev/loop3"), true},
        {"a loop device whose file is gone", root + "/gone.img (deleted)",
         mount_of("7:3", "/dev/loop3"), true},
        {"the image itself, name escaped", image, mount_of("0:50", escaped_image), true},
        {"the image itself by its hard link", image, mount_of("0:50", link), true},
        {"the image through a ./ in its path", image,
         mount_of("0:50", root + "/./with\\040space/f.img"), true},
        {"another image itself", image, mount_of("0:50", other), false},
    };
    for (const auto& c : cases) {
        // Starts each row from an empty tree, so the tree holds only the devices set up for that
        // row.
        fs::remove_all(block());
        loop("loop3", "7:3", c.backing);
        partition("loop3", "loop3p1", "259:1", 0, 4096);
        // 7:30 and loop30 begin like 7:3 and loop3, which would expose a comparison by text
        // prefix.
        loop("loop30", "7:30", other);
        loop("loop4", "7:4", other);
        mounts(c.line);
        for (const std::string& name : {image, link, symlink})
            EXPECT_EQ(mounted(name), c.mounted) << c.what << ", checked as " << name;
    }
}

// A disk image with two partitions: a loop device counts where its window
// into the file, or its partition's, overlaps the bytes to be rewritten.
TEST_F(MountCheck, ALoopDeviceCountsWhereItOverlapsTheVolume) {
    // Partition starts count from the loop's offset, not from the start of the file. With offset 0
    // and start p2_first, the partition covers bytes from 1506816 on, so it blocks partition 2 but
    // not partition 1.
    struct Case {
        std::string what;
        int64_t offset, limit;       // the loop device's window
        int64_t part_start, part_length; // its partition, when part_length > 0
        // 7:9 belongs to no device in the tree, so that row has a mount in the table but none over
        // the image.
        std::string mounted_dev;
        bool p1, p2, whole; // partition 1, partition 2, the whole image refused
    } cases[] = {
        {"a loop over partition 1", p1_first, p_length, 0, 0, "7:3", true, false, true},
        {"a loop over partition 2", p2_first, p_length, 0, 0, "7:3", false, true, true},
        {"a loop from partition 2 to the end", p2_first, 0, 0, 0, "7:3", false, true, true},
        {"a loop over the sectors before partition 1", 0, p1_first, 0, 0, "7:3", false, false,
         true},
        {"partition 2 of a loop over the whole file", 0, 0, p2_first, p_length, "259:1", false,
         true, true},
        {"partition 1 of a loop over the whole file, the loop itself not mounted", 0, 0,
         p1_first, p_length, "259:1", true, false, true},
        {"a loop over partition 1, not mounted", p1_first, p_length, 0, 0, "7:9", false, false,
         false},
    };
    for (const auto& c : cases) {
        fs::remove_all(block());
        loop("loop3", "7:3", image, c.offset, c.limit);
        if (c.part_length > 0) partition("loop3", "loop3p1", "259:1", c.part_start, c.part_length);
        mounts(mount_of(c.mounted_dev, "/dev/loop3"));
        // The three checks also go through three different names of the image; the last passes no
        // range and so asks about the whole file.
        EXPECT_EQ(mounted(image, p1_first, p1_first + p_length), c.p1) << c.what;
        EXPECT_EQ(mounted(link, p2_first, p2_first + p_length), c.p2) << c.what;
        EXPECT_EQ(mounted(symlink), c.whole) << c.what;
    }
}

TEST_F(MountCheck, ABlockDeviceCountsWhenItOrAPartitionOfItIsMounted) {
    disk("sdb", "8:16");
    partition("sdb", "sdb1", "8:17", 2048 * 512, 2880 * 512);
    disk("sdc", "8:32");
    loop("loop5", "7:5", image, p1_first, p_length); // a second loop device over the image
    // This path is looked up on the host. Where it is absent, the loop device counts as lying over
    // whatever is asked about; where it is 8:32, it matches by device number. The mounted loop6 is
    // found either way.
    loop("loop6", "7:6", "/dev/sdc");
    struct Case {
        std::string what;
        struct stat device;
        std::string line;
        bool mounted;
    } cases[] = {
        {"the disk, nothing mounted", block_device(8, 16), "", false},
        {"the disk mounted", block_device(8, 16), mount_of("8:16", "/dev/sdb"), true},
        {"a partition of the disk mounted", block_device(8, 16), mount_of("8:17", "/dev/sdb1"),
         true},
        {"the partition itself mounted", block_device(8, 17), mount_of("8:17", "/dev/sdb1"), true},
        {"another disk mounted", block_device(8, 16), mount_of("8:32", "/dev/sdc"), false},
        {"a device /sys does not describe", block_device(8, 48), "", true},
        {"a loop device over the disk mounted", block_device(8, 32), mount_of("7:6", "/dev/loop6"),
         true},
        {"a second loop device, the image mounted through another", block_device(7, 5), "", true},
        {"a second loop device, the other loop over another part", block_device(7, 5), "", false},
    };
    for (const auto& c : cases) {
        // Only loop3 changes between rows; the other devices stay. Removing it when it is absent
        // is no error.
        fs::remove_all(block() + "/loop3");
        std::string line = c.line;
        // These rows are picked by the start of their description, so rewording it would leave
        // loop3 unbuilt. Their expected result also chooses the window: loop5 shows partition 1,
        // so loop3 over partition 1 conflicts and over partition 2 does not.
        if (c.what.rfind("a second loop device", 0) == 0) {
            const bool same_part = c.mounted;
            loop("loop3", "7:3", link, same_part ? p1_first : p2_first, p_length);
            line = mount_of("7:3", "/dev/loop3");
        }
        mounts(line);
        EXPECT_EQ(is_mounted(c.device, 0, INT64_MAX, tables), c.mounted) << c.what;
    }
}

TEST_F(MountCheck, WhatCannotBeCheckedCountsAsMounted) {
    mounts("");
    // With both trees readable the answer is no, so the two results below can come only from the
    // directory each one lacks.
    EXPECT_FALSE(mounted(image));
    MountTables no_proc = tables, no_sys = tables;
    no_proc.proc_dir = root + "/none";
    no_sys.sys_dir = root + "/none";
    struct stat st;
    ASSERT_EQ(stat(image.c_str(), &st), 0);
    EXPECT_TRUE(is_mounted(st, 0, INT64_MAX, no_proc));
    EXPECT_TRUE(is_mounted(st, 0, INT64_MAX, no_sys));
}

// A block device the host really has mounted, found through the real tables.
TEST(MountCheckHost, FindsAMountedBlockDevice) {
    std::ifstream in("/proc/self/mounts");
    std::string line, found;
    struct stat st;
    // Stops at the first match, before another stat can overwrite st, so st still describes the
    // device named in found.
    while (found.empty() && std::getline(in, line)) {
        std::istringstream fields(line);
        std::string source;
        if (fields >> source && source[0] == '/' && stat(source.c_str(), &st) == 0 &&
            S_ISBLK(st.st_mode))
            found = source;
    }
    // Containers often show no block device among their mounts, which says nothing about the
    // check.
    if (found.empty()) GTEST_SKIP() << "no block device mounted here";
    EXPECT_TRUE(is_mounted(st, 0, INT64_MAX));
}

} // namespace
