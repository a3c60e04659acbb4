// The mount check over mount tables and loop devices made for the test.
#include "mount_check.h"
#include "testing/rootsort_test_floppy.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

using namespace test_floppy;
namespace fs = std::filesystem;

namespace {

class MountCheck : public testing::Test {
protected:
    void SetUp() override {
        root = temp_dir();
        ASSERT_FALSE(root.empty());
        fs::create_directories(root + "/with space");
        image = root + "/with space/f.img";
        write_file(image, Bytes(4096, 0));
        other = root + "/other.img";
        write_file(other, Bytes(4096, 0));
        tables.mounts_file = root + "/mounts";
        tables.sys_block_dir = root + "/sys/block";
        loop("loop3", fs::canonical(image).string() + "\n");
        loop("loop4", fs::canonical(other).string() + "\n");
        fs::create_directories(tables.sys_block_dir + "/vda"); // no loop/ inside
    }
    void TearDown() override { fs::remove_all(root); }

    void loop(const std::string& name, const std::string& backing) {
        fs::create_directories(tables.sys_block_dir + "/" + name + "/loop");
        write_file(tables.sys_block_dir + "/" + name + "/loop/backing_file",
                   Bytes(backing.begin(), backing.end()));
    }
    void mounts(const std::string& text) {
        write_file(tables.mounts_file, Bytes(text.begin(), text.end()));
    }

    std::string root, image, other;
    MountTables tables;
};

const std::string base = "proc /proc proc rw 0 0\n"
                         "tmpfs /tmp tmpfs rw 0 0\n";

TEST_F(MountCheck, FindsTheImageOrItsLoopDevice) {
    std::string escaped_image = root + "/with\\040space/f.img";
    struct Case {
        std::string what, line;
        bool mounted;
    } cases[] = {
        {"nothing of ours", "", false},
        {"the loop device backed by the image", "/dev/loop3 /mnt vfat rw 0 0\n", true},
        {"a partition of that loop device", "/dev/loop3p1 /mnt vfat rw 0 0\n", true},
        {"another loop device", "/dev/loop30 /mnt vfat rw 0 0\n", false},
        {"the loop device of another image", "/dev/loop4 /mnt vfat rw 0 0\n", false},
        {"the image itself, name escaped", escaped_image + " /mnt fuse rw 0 0\n", true},
        {"the image through a ./ in its path", root + "/./with\\040space/f.img /mnt fuse rw 0 0\n",
         true},
        {"another image itself", other + " /mnt fuse rw 0 0\n", false},
    };
    for (const auto& c : cases) {
        mounts(base + c.line);
        EXPECT_EQ(is_mounted(image, tables), c.mounted) << c.what;
    }
}

TEST_F(MountCheck, AnUnreadableMountTableCountsAsMounted) {
    EXPECT_TRUE(is_mounted(image, tables)); // no mounts file written
}

TEST_F(MountCheck, AMissingImageIsNotMounted) {
    mounts(base + "/dev/loop3 /mnt vfat rw 0 0\n");
    EXPECT_FALSE(is_mounted(root + "/none.img", tables));
}

// A block device the host really has mounted, found through the real tables.
TEST(MountCheckHost, FindsAMountedBlockDevice) {
    std::ifstream in("/proc/self/mounts");
    std::string line, found;
    while (found.empty() && std::getline(in, line)) {
        std::istringstream fields(line);
        std::string source;
        struct stat st;
        if (fields >> source && source[0] == '/' && stat(source.c_str(), &st) == 0 &&
            S_ISBLK(st.st_mode))
            found = source;
    }
    if (found.empty()) GTEST_SKIP() << "no block device mounted here";
    EXPECT_TRUE(is_mounted(found));
}

} // namespace
