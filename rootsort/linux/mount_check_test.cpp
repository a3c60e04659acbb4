// The mount check over mount tables and device trees made for the test, and
// once over the host's own: an image is found by what it is, whatever name
// the mount table gives it, and what cannot be read counts as mounted. The
// loop devices' part is tested over real ones (rootsort_shared_test.cpp).
#include "mount_check.h"
#include "testing/rootsort_test_floppy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace test_floppy;
namespace fs = std::filesystem;

namespace {

class MountCheck : public testing::Test {
  public:
    void SetUp() override {
        root = temp_dir();
        ASSERT_FALSE(root.empty());
        fs::create_directories(root + "/with space");
        image = root + "/with space/f.img";
        write_file(image, Bytes(4096, 0));
        other = root + "/other.img";
        write_file(other, Bytes(4096, 0));
        link = root + "/link.img";
        fs::create_hard_link(image, link);
        symlink = root + "/sym.img";
        fs::create_symlink(image, symlink);
        tables = empty_tables(root);
        tables.dev_dir = root + "/dev";
        fs::create_directories(tables.dev_dir);
    }
    void TearDown() override { fs::remove_all(root); }

    void put(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        write_file(path, Bytes(text.begin(), text.end()));
    }
    // A mountinfo holding the host's usual lines and one more of the test's.
    void mounts(const std::string& line) {
        put(tables.proc_dir + "/self/mountinfo",
            "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
            "25 1 0:23 / /tmp rw shared:5 - tmpfs tmpfs rw\n" + line);
    }
    static std::string mount_of(const std::string& devno, const std::string& source) {
        return "90 25 " + devno + " / /mnt rw,relatime shared:9 - fuse " + source + " rw\n";
    }
    bool mounted(const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << path;
        std::vector<int> held;
        const bool answer = is_mounted(fd, 0, UINT64_MAX, held, tables);
        for (int h : held) close(h);
        close(fd);
        return answer;
    }

    std::string root, image, other, link, symlink;
    MountTables tables;
};

TEST_F(MountCheck, FindsAFileSystemMountedFromTheImageWhateverItsName) {
    const std::string escaped_image = root + "/with\\040space/f.img";
    const struct {
        const char* what;
        std::string line;
        bool mounted;
    } cases[] = {
        {"nothing of ours mounted", "", false},
        {"the image itself, name escaped", mount_of("0:50", escaped_image), true},
        {"the image itself by its hard link", mount_of("0:50", link), true},
        {"the image itself by its symbolic link", mount_of("0:50", symlink), true},
        {"the image through a ./ in its path", mount_of("0:50", root + "/./with\\040space/f.img"), true},
        {"another image", mount_of("0:50", other), false},
        {"a source that is no path", mount_of("0:50", "imagefs"), false},
    };
    for (const auto& c : cases) {
        mounts(c.line);
        for (const std::string& name : {image, link, symlink})
            EXPECT_EQ(mounted(name), c.mounted) << c.what << ", checked as " << name;
    }
}

// Whatever the check needs and cannot read, for whatever reason, stops the
// sort: nobody can tell what is mounted.
TEST_F(MountCheck, WhatCannotBeCheckedCountsAsMounted) {
    mounts("");
    ASSERT_FALSE(mounted(image));
    const struct {
        const char* what;
        std::function<void(MountCheck&)> spoil;
    } cases[] = {
        {"no mount table", [](MountCheck& t) { t.tables.proc_dir = t.root + "/none"; }},
        {"no block devices", [](MountCheck& t) { t.tables.sys_dir = t.root + "/none"; }},
        {"a mount table that is a directory",
         [](MountCheck& t) {
             fs::remove(t.tables.proc_dir + "/self/mountinfo");
             fs::create_directories(t.tables.proc_dir + "/self/mountinfo");
         }},
        {"a mount table line of another shape", [](MountCheck& t) { t.mounts("90 25 7:3 / /mnt\n"); }},
        {"a disk whose dev file is missing",
         [](MountCheck& t) { fs::create_directories(t.tables.sys_dir + "/block/vda"); }},
        {"a loop device without its node", [](MountCheck& t) { t.put(t.tables.sys_dir + "/block/loop3/dev", "7:3\n"); }},
    };
    for (const auto& c : cases) {
        SetUp();
        mounts("");
        c.spoil(*this);
        EXPECT_TRUE(mounted(image)) << c.what;
        TearDown();
    }
}

// A block device the host really has mounted, found through the real tables.
TEST(MountCheckHost, FindsAMountedBlockDevice) {
    std::ifstream in("/proc/self/mounts");
    std::string line, found;
    struct stat st;
    while (found.empty() && std::getline(in, line)) {
        std::istringstream fields(line);
        std::string source;
        if (fields >> source && source[0] == '/' && stat(source.c_str(), &st) == 0 &&
            S_ISBLK(st.st_mode))
            found = source;
    }
    if (found.empty()) GTEST_SKIP() << "no block device mounted here";
    const int fd = open(found.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << found << " cannot be opened here: " << std::strerror(errno);
    std::vector<int> held;
    EXPECT_TRUE(is_mounted(fd, 0, UINT64_MAX, held));
    for (int h : held) close(h);
    close(fd);
}

} // namespace
