// rootsort beside other users of the same image, on the host's own loop
// devices and mounts: a file system mounted from it, reached through any
// name or where no mount table shows it, and trelvox's save under its lock.
#include "rootsort_pass.h"
#include "testing/host_disks.h"
#include "testing/rootsort_test_floppy.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/file.h>

using namespace test_floppy;
namespace fs = std::filesystem;

namespace {

const Entry a_txt = entry("A       TXT", 0x20, 0x01);
const Entry b_txt = entry("B       TXT", 0x20, 0x02);
const Entry deleted = entry("\xE5" "OLD    TXT", 0x20, 0x03);

// An ext2 file system (what this kernel mounts) of the 1.44 MB floppy's
// size whose first sector carries the floppy's parameter block, which ext2
// leaves alone: a disk rootsort takes for a floppy and the kernel mounts.
Bytes ext2_floppy(const std::string& dir) {
    const std::string file = dir + "/ext2.tmp";
    if (!sh(find_tool("mkfs.ext2") + " -q -F -b 1024 " + file + " 1440")) return Bytes();
    Bytes img = read_file(file);
    const Bytes floppy = floppy_image({});
    std::copy(floppy.begin(), floppy.begin() + sector_size, img.begin());
    fs::remove(file);
    return img;
}

// A disk image: a 1 MB ext2 file system from sector 0 (which ext2 leaves
// to the MBR), then the floppy as partition 2 from sector 2048.
constexpr int64_t p2_first = 2048 * sector_size;
Bytes disk_with_floppy(const std::string& dir) {
    ScratchDir scratch;
    const std::string file = scratch.path + "/head.img";
    if (!sh(find_tool("mkfs.ext2") + " -q -F -b 1024 " + file + " 1024")) return Bytes();
    Bytes img = read_file(file);
    const Bytes floppy = ext2_floppy(dir);
    if (floppy.empty()) return Bytes();
    std::fill(img.begin() + 446, img.begin() + 512, 0);
    img.insert(img.end(), floppy.begin(), floppy.end());
    put_partition(img.data(), 2, 2048, floppy_sectors);
    return img;
}

class RootsortHost : public testing::Test {
  protected:
    void SetUp() override {
        const std::string why = HostDisks::why_not();
        if (!why.empty()) GTEST_SKIP() << why;
        mnt = dir.path + "/mnt";
        fs::create_directory(mnt);
    }
    int run(const std::string& drive, const std::string& ulimits = "") {
        return run_rootsort(drive.c_str(), dir.path + "/out", {}, ulimits).status;
    }

    ScratchDir dir;
    std::string mnt;
    HostDisks disks;
};

// A loop device over part of a disk image is mounted; the sort is refused
// through every name of the image, and made where the loop device shows
// another part of it.
TEST_F(RootsortHost, AMountedPartitionIsLeftAloneWhateverNameReachesIt) {
    const std::string image = dir.path + "/disk.img", link = dir.path + "/link.img",
                      symlink = dir.path + "/sym.img";
    const Bytes img = disk_with_floppy(dir.path);
    ASSERT_FALSE(img.empty()) << "mkfs.ext2 failed";
    write_file(image, img);
    fs::create_hard_link(image, link);
    fs::create_symlink(image, symlink);
    const std::string head = disks.attach("--sizelimit " + std::to_string(p2_first) + " " + image);
    const std::string floppy = disks.attach("-o " + std::to_string(p2_first) + " --sizelimit " +
                                            std::to_string(floppy_1440k) + " " + link);
    ASSERT_FALSE(head.empty() || floppy.empty()) << "no loop devices free here";

    ASSERT_TRUE(disks.mount(floppy, mnt));
    for (const std::string& name : {image, link, symlink}) {
        EXPECT_EQ(run(name + "@2"), 255) << name;
        EXPECT_TRUE(read_file(image) == img) << name;
    }
    disks.unmount_all();
    ASSERT_TRUE(disks.mount(head, mnt)); // the sectors before it
    EXPECT_EQ(run(image + "@2"), 0);
}

// The host's own loop devices and mount: mounted through one loop device,
// an image is refused by its own name, a hard link, a symbolic link, a
// bind-mount path and a second loop device, each also as @1 of a partition
// table that covers the whole image; once unmounted, the same run sorts it.
TEST_F(RootsortHost, AnImageMountedThroughALoopDeviceIsFoundByIdentity) {
    const std::string image = dir.path + "/e.img", link = dir.path + "/link.img",
                      symlink = dir.path + "/sym.img", bind = dir.path + "/bind";
    {
        Bytes img = ext2_floppy(dir.path);
        ASSERT_FALSE(img.empty()) << "mkfs.ext2 failed";
        put_partition(img.data(), 1, 0, floppy_sectors);
        write_file(image, img);
    }
    fs::create_directory(dir.path + "/disk");
    const std::string real = dir.path + "/disk/e.img";
    fs::rename(image, real);
    fs::create_hard_link(real, link);
    fs::create_symlink(real, symlink);
    fs::create_directory(bind);
    const std::string first = disks.attach(real);
    const std::string second = disks.attach(link);
    ASSERT_FALSE(first.empty() || second.empty()) << "no loop devices free here";
    ASSERT_TRUE(disks.mount(first, mnt));
    ASSERT_TRUE(sh("mount --bind " + dir.path + "/disk " + bind));
    struct Unbind {
        std::string bind;
        ~Unbind() { sh("umount " + bind); }
    } unbind{bind};

    const Bytes before = read_file(real);
    for (const std::string& path : {real, link, symlink, bind + "/e.img", second}) {
        for (const std::string& name : {path, path + "@1"}) {
            EXPECT_EQ(run(name), 255) << name;
            EXPECT_TRUE(read_file(real) == before) << name;
        }
    }
    disks.unmount_all();
    EXPECT_EQ(run(second + "@1"), 0); // written back
}

// Mounts that no mount table of rootsort's shows, or shows under a name
// that leads nowhere by path: each refused while mounted, sorted once not.
TEST_F(RootsortHost, AMountNoTableShowsIsFoundByTheKernel) {
    const std::string image = dir.path + "/e.img", disk = dir.path + "/disk.img";
    const Bytes floppy_bytes = ext2_floppy(dir.path);
    const Bytes disk_bytes = disk_with_floppy(dir.path);
    ASSERT_FALSE(floppy_bytes.empty() || disk_bytes.empty()) << "mkfs.ext2 failed";
    const std::string window =
        "-o " + std::to_string(p2_first) + " --sizelimit " + std::to_string(floppy_1440k) + " ";
    const struct {
        const char* what;
        // Sets up the loop devices and the mount; the drive to sort.
        std::function<std::string(HostDisks&, const std::string& mnt)> mount;
        const std::string& file;
        const Bytes& bytes;
    } cases[] = {
        {"a loop mount made in a mount namespace of its own",
         [&](HostDisks& d, const std::string& m) {
             const std::string loop = d.attach(image);
             return !loop.empty() && d.mount_unshared(loop, m) ? image : "";
         },
         image, floppy_bytes},
        {"a loop device over a loop device over the image, mounted",
         [&](HostDisks& d, const std::string& m) {
             const std::string loop = d.attach(image);
             const std::string over = loop.empty() ? "" : d.attach(loop);
             return !over.empty() && d.mount(over, m) ? image : "";
         },
         image, floppy_bytes},
        {"a partition device whose part of the image is mounted through another loop device",
         [&](HostDisks& d, const std::string& m) {
             const std::string loop = d.attach("-P " + disk);
             const std::string part = loop.empty() ? "" : d.partition(loop, 2);
             const std::string other = d.attach(window + disk);
             return !part.empty() && !other.empty() && d.mount(other, m) ? part : "";
         },
         disk, disk_bytes},
        {"the same, the other loop device mounted in a namespace of its own",
         [&](HostDisks& d, const std::string& m) {
             const std::string loop = d.attach("-P " + disk);
             const std::string part = loop.empty() ? "" : d.partition(loop, 2);
             const std::string other = d.attach(window + disk);
             return !part.empty() && !other.empty() && d.mount_unshared(other, m) ? part : "";
         },
         disk, disk_bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(c.file, c.bytes);
        HostDisks host;
        const std::string drive = c.mount(host, mnt);
        ASSERT_FALSE(drive.empty()) << "could not set it up here";
        EXPECT_EQ(run(drive), 255);
        EXPECT_TRUE(read_file(c.file) == c.bytes);
        host.unmount_all();
        EXPECT_EQ(run(drive), 0);
    }
}

// Short of descriptors, rootsort cannot read what it must check: it sorts
// nothing, mounted or not.
TEST_F(RootsortHost, DescriptorsRunningShortRefuse) {
    const std::string image = dir.path + "/e.img";
    const Bytes img = ext2_floppy(dir.path);
    ASSERT_FALSE(img.empty()) << "mkfs.ext2 failed";
    write_file(image, img);
    const std::string loop = disks.attach(image);
    ASSERT_FALSE(loop.empty()) << "no loop device free here";
    ASSERT_TRUE(disks.mount(loop, mnt));
    EXPECT_EQ(run(image, "-n 5"), 255);
    EXPECT_TRUE(read_file(image) == img);
    disks.unmount_all();
    EXPECT_EQ(run(image, "-n 5"), 255);
    EXPECT_TRUE(read_file(image) == img);
    EXPECT_EQ(run(image), 0);
}

// While another program holds the lock of `held` (a lock of that one name,
// as trelvox's save took it), rootsort on `drive` waits without reading or
// writing `image`; then it sorts the floppy at volume_offset of it.
void expect_wait(const std::string& held_path, const std::string& drive, const std::string& image,
                 int64_t volume_offset = 0) {
    SCOPED_TRACE(held_path + " held, rootsort on " + drive);
    const Bytes img = read_file(image);
    const int held = open(held_path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DRIVE_A", drive.c_str(), 1);
        execl(ROOTSORT_BINARY, ROOTSORT_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int ws = 0;
    bool ended = false;
    const bool waiting = seen_waiting_for_lock(pid, 10, ws, ended);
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
        EXPECT_EQ(entry_at(read_file(image), 0, volume_offset), a_txt);
    }
}

TEST(RootsortShared, WaitsForTheLockOfASave) {
    ScratchDir dir;
    const std::string image = dir.path + "/a.img";
    write_file(image, floppy_image({b_txt, deleted, a_txt}));
    expect_wait(image, image, image);
}

// The same disk under other names: the image, a loop device over it and a
// partition of that loop device are one disk, whichever name the save
// locked and whichever rootsort was given.
TEST_F(RootsortHost, WaitsForTheLockOfASaveThroughAnyNameOfTheDisk) {
    const std::string image = dir.path + "/disk.img";
    Bytes img(static_cast<size_t>(p2_first), 0);
    const Bytes floppy = floppy_image({b_txt, deleted, a_txt});
    img.insert(img.end(), floppy.begin(), floppy.end());
    put_partition(img.data(), 1, 2048, floppy_sectors);
    write_file(image, img);
    const std::string loop = disks.attach("-P " + image);
    ASSERT_FALSE(loop.empty()) << "no loop device free here";
    const std::string part = disks.partition(loop, 1);
    ASSERT_FALSE(part.empty()) << "no partition of " << loop;
    const struct {
        std::string held, drive;
    } cases[] = {
        {loop, image + "@1"},
        {image, part},
        {loop, part},
        {part, image + "@1"},
    };
    for (const auto& c : cases) {
        write_file(image, img);
        expect_wait(c.held, c.drive, image, p2_first);
    }
}

} // namespace
