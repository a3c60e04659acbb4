// rootsort beside other users of the same image: a file system mounted from
// it, reached through any name, and trelvox's save under its lock.
#include "rootsort_pass.h"
#include "testing/find_tool.h"
#include "testing/rootsort_test_floppy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <thread>

using namespace test_floppy;
namespace fs = std::filesystem;

namespace {

const Entry a_txt = entry("A       TXT", 0x20, 0x01);
const Entry b_txt = entry("B       TXT", 0x20, 0x02);
const Entry deleted = entry("\xE5" "OLD    TXT", 0x20, 0x03);

// A disk image: the MBR, filler, and the floppy as partition 2 from sector 63.
Bytes disk_with_floppy() {
    Bytes img(63 * sector_size, 0xAB);
    std::fill(img.begin() + 446, img.end(), 0);
    Bytes floppy = floppy_image({b_txt, deleted, a_txt});
    img.insert(img.end(), floppy.begin(), floppy.end());
    put_partition(img.data(), 2, 63, floppy_sectors);
    return img;
}

// A loop device over part of the image is mounted (in a device tree of the
// test's own); the sort is refused through every name of the image, and made
// where the loop device shows another part of it.
TEST(RootsortShared, AMountedPartitionIsLeftAloneWhateverNameReachesIt) {
    ScratchDir dir;
    const std::string image = dir.path + "/disk.img", link = dir.path + "/link.img",
                      symlink = dir.path + "/sym.img";
    const Bytes img = disk_with_floppy();
    write_file(image, img);
    fs::create_hard_link(image, link);
    fs::create_symlink(image, symlink);
    FloppyDisk setup;
    setup.mounts = empty_tables(dir.path);
    const std::string loop = dir.path + "/sys/block/loop3";
    fs::create_directories(loop + "/loop");
    auto put = [](const std::string& path, const std::string& text) {
        std::ofstream(path) << text << "\n";
    };
    put(loop + "/dev", "7:3");
    put(loop + "/loop/backing_file", image);
    put(loop + "/loop/sizelimit", std::to_string(floppy_1440k));
    put(dir.path + "/proc/self/mountinfo", "90 1 7:3 / /mnt rw - vfat /dev/loop3 rw");

    put(loop + "/loop/offset", std::to_string(63 * sector_size)); // partition 2
    for (const std::string& name : {image, link, symlink}) {
        setup.drive.path = name;
        setup.drive.partition = 2;
        EXPECT_EQ(rootsort_pass(setup), rootsort_failed) << name;
        EXPECT_TRUE(read_file(image) == img) << name;
    }
    put(loop + "/loop/offset", "0"); // the sectors before it, and partition 2's first 62
    EXPECT_EQ(rootsort_pass(setup), rootsort_failed);
    EXPECT_TRUE(read_file(image) == img);
    put(loop + "/loop/sizelimit", std::to_string(63 * sector_size)); // now only before it
    EXPECT_EQ(rootsort_pass(setup), rootsort_ok);
    EXPECT_EQ(entry_at(read_file(image), 0, 63 * sector_size), a_txt);
}

// Runs a shell command; true when it succeeded.
bool sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string sh_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
        pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The host's own loop devices and mount: an ext2 file system (what this
// kernel mounts) on an image whose first sector carries the 1.44 MB floppy's
// parameter block, which ext2 leaves alone. Mounted through one loop
// device, it is refused by its own name, a hard link, a symbolic link, a
// bind-mount path and a second loop device, each also as @1 of a partition
// table that covers the whole image; once unmounted, the same run sorts it.
TEST(RootsortHost, AnImageMountedThroughALoopDeviceIsFoundByIdentity) {
    if (geteuid() != 0 || find_tool("losetup").empty() || find_tool("mkfs.ext2").empty())
        GTEST_SKIP() << "needs root, losetup and mkfs.ext2";
    ScratchDir dir;
    const std::string image = dir.path + "/e.img", link = dir.path + "/link.img",
                      symlink = dir.path + "/sym.img", mnt = dir.path + "/mnt",
                      bind = dir.path + "/bind";
    ASSERT_TRUE(sh(find_tool("mkfs.ext2") + " -q -F -b 1024 " + image + " 1440"));
    {
        Bytes img = read_file(image);
        Bytes floppy = floppy_image({});
        std::copy(floppy.begin(), floppy.begin() + sector_size, img.begin());
        put_partition(img.data(), 1, 0, floppy_sectors);
        write_file(image, img);
    }
    fs::create_directory(dir.path + "/disk");
    const std::string real = dir.path + "/disk/e.img";
    fs::rename(image, real);
    fs::create_hard_link(real, link);
    fs::create_symlink(real, symlink);
    fs::create_directory(mnt);
    fs::create_directory(bind);
    const std::string losetup = find_tool("losetup");
    const std::string first = sh_output(losetup + " -f --show " + real + " 2>/dev/null");
    if (first.empty()) GTEST_SKIP() << "no loop device free here";
    const std::string second = sh_output(losetup + " -f --show " + link + " 2>/dev/null");
    struct Cleanup {
        std::string losetup, mnt, bind, first, second;
        bool mounted = false, bound = false;
        ~Cleanup() {
            if (bound) sh("umount " + bind);
            if (mounted) sh("umount " + mnt);
            if (!second.empty()) sh(losetup + " -d " + second);
            sh(losetup + " -d " + first);
        }
    } cleanup{losetup, mnt, bind, first, second};
    if (second.empty()) GTEST_SKIP() << "no second loop device free here";
    if (!sh("mount -t ext2 -o ro " + first + " " + mnt)) GTEST_SKIP() << "mount of ext2 refused here";
    cleanup.mounted = true;
    if (!sh("mount --bind " + dir.path + "/disk " + bind)) GTEST_SKIP() << "bind mount refused here";
    cleanup.bound = true;

    const Bytes before = read_file(real);
    for (const std::string& path : {real, link, symlink, bind + "/e.img", second}) {
        for (const std::string& name : {path, path + "@1"}) {
            EXPECT_EQ(run_rootsort(name.c_str(), dir.path + "/out").status, 255) << name;
            EXPECT_TRUE(read_file(real) == before) << name;
        }
    }
    ASSERT_TRUE(sh("umount " + mnt));
    cleanup.mounted = false;
    const std::string second_p1 = second + "@1";
    EXPECT_EQ(run_rootsort(second_p1.c_str(), dir.path + "/out").status, 0); // written back
}

// Whether process pid waits for a lock (a "->" line of /proc/locks).
bool waits_for_lock(pid_t pid) {
    std::ifstream in("/proc/locks");
    std::string line;
    const std::string pid_text = " " + std::to_string(pid) + " ";
    while (std::getline(in, line))
        if (line.find("->") != std::string::npos && line.find(pid_text) != std::string::npos)
            return true;
    return false;
}

// While another program holds the image's lock, as trelvox does through a
// save, rootsort waits without reading or writing; then it sorts.
TEST(RootsortShared, WaitsForTheLockOfASave) {
    ScratchDir dir;
    const std::string image = dir.path + "/a.img";
    const Bytes img = floppy_image({b_txt, deleted, a_txt});
    write_file(image, img);
    const int held = open(image.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DRIVE_A", image.c_str(), 1);
        execl(ROOTSORT_BINARY, ROOTSORT_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int ws = 0;
    bool waiting = false, ended = false;
    while (!waiting && !ended && std::chrono::steady_clock::now() < deadline) {
        waiting = waits_for_lock(pid);
        ended = waitpid(pid, &ws, WNOHANG) == pid;
        if (!waiting && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(waiting) << (ended ? "rootsort ended without waiting" : "no wait seen");
    EXPECT_TRUE(read_file(image) == img);

    close(held);
    if (!ended) {
        if (!waiting) kill(pid, SIGKILL);
        ASSERT_EQ(waitpid(pid, &ws, 0), pid);
    }
    if (waiting) {
        ASSERT_TRUE(WIFEXITED(ws));
        EXPECT_EQ(WEXITSTATUS(ws), 0);
        EXPECT_EQ(entry_at(read_file(image), 0), a_txt);
    }
}

} // namespace
