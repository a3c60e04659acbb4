// The identity of a disk: the block-device information behind a partition
// device, the names of a run of bytes, and the lock of them all, over sysfs
// trees made for the test and over real loop devices.
#include "pc/linux/disk_identity.h"

#include "testing/host_disks.h"
#include "testing/pc_test_images.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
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


// A sysfs tree in miniature under /sys/block, for the ways one cannot be read.
class SysTree : public testing::Test {
  public:
    void SetUp() override {
        tree.sys_dir = scratch.path + "/sys";
        tree.dev_dir = scratch.path + "/dev";
        std::filesystem::create_directories(tree.sys_dir + "/block");
        std::filesystem::create_directories(tree.dev_dir);
    }
    void put(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(tree.sys_dir + "/block/" + path).parent_path());
        std::ofstream(tree.sys_dir + "/block/" + path) << text;
    }
    void disk_with_partition() {
        put("sdb/dev", "8:16\n");
        put("sdb/sdb1/dev", "8:17\n");
        put("sdb/sdb1/partition", "1\n");
        put("sdb/sdb1/start", "2048\n");
        put("sdb/sdb1/size", "2880\n");
        std::filesystem::create_directories(tree.sys_dir + "/block/sdb/queue"); // no partition
    }
    const TempDir scratch{"pcsysfs"};
    HostTree tree;
};

TEST_F(SysTree, ReadsDisksAndTheirPartitions) {
    disk_with_partition();
    // A device deleted while the tree is read (a loop device detached): its
    // entry leads nowhere, and it is no device.
    std::filesystem::create_directory_symlink("../devices/virtual/block/loop9", tree.sys_dir + "/block/loop9");
    std::vector<BlockDevice> devices;
    ASSERT_TRUE(read_block_devices(tree, devices));
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "sdb");
    EXPECT_EQ(devices[0].dev, makedev(8, 16));
    EXPECT_FALSE(devices[0].partition);
    EXPECT_EQ(devices[1].name, "sdb1");
    EXPECT_TRUE(devices[1].partition);
    EXPECT_EQ(devices[1].parent, makedev(8, 16));
    EXPECT_EQ(devices[1].start, 2048u * 512);
    EXPECT_EQ(devices[1].size, 2880u * 512);
}

// Whatever part of the tree cannot be read, nothing is told of the disks.
TEST_F(SysTree, APartThatCannotBeReadFailsTheWhole) {
    const struct {
        const char* what;
        std::function<void(SysTree&)> spoil;
    } cases[] = {
        {"no block directory", [](SysTree& t) { std::filesystem::remove_all(t.tree.sys_dir + "/block"); }},
        {"a disk without its dev file", [](SysTree& t) { t.put("vda/size", "8\n"); }},
        {"a dev file that is a directory",
         [](SysTree& t) { std::filesystem::create_directories(t.tree.sys_dir + "/block/vda/dev"); }},
        {"a dev file of another shape", [](SysTree& t) { t.put("vda/dev", "254\n"); }},
        {"a partition without its start", [](SysTree& t) { std::filesystem::remove(t.tree.sys_dir + "/block/sdb/sdb1/start"); }},
        {"a partition whose size is no number", [](SysTree& t) { t.put("sdb/sdb1/size", "-1\n"); }},
        {"a loop device without its node", [](SysTree& t) { t.put("loop9/dev", "7:9\n"); }},
        {"a loop device whose node is another device",
         [](SysTree& t) {
             t.put("loop9/dev", "7:9\n");
             ASSERT_EQ(mknod((t.tree.dev_dir + "/loop9").c_str(), S_IFBLK | 0600, makedev(7, 8)), 0);
         }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(tree.sys_dir);
        std::filesystem::remove_all(tree.dev_dir);
        std::filesystem::create_directories(tree.sys_dir + "/block");
        std::filesystem::create_directories(tree.dev_dir);
        disk_with_partition();
        c.spoil(*this);
        std::vector<BlockDevice> devices;
        EXPECT_FALSE(read_block_devices(tree, devices)) << c.what;
    }
}

// The names of a run of bytes, over block devices described here.
BlockDevice loop_device(const char* name, dev_t dev, DiskNode backing, uint64_t offset = 0,
                        uint64_t sizelimit = 0) {
    BlockDevice d;
    d.name = name;
    d.dev = dev;
    d.loop = true;
    d.backing = backing;
    d.offset = offset;
    d.sizelimit = sizelimit;
    return d;
}

BlockDevice partition_of(const char* name, dev_t dev, dev_t parent, uint64_t start, uint64_t size) {
    BlockDevice d;
    d.name = name;
    d.dev = dev;
    d.partition = true;
    d.parent = parent;
    d.start = start;
    d.size = size;
    return d;
}

BlockDevice disk_of(const char* name, dev_t dev) {
    BlockDevice d;
    d.name = name;
    d.dev = dev;
    return d;
}

DiskNode block(unsigned ma, unsigned mi) { return {true, makedev(ma, mi), 0}; }

constexpr uint64_t p1 = 63 * 512, p2 = (63 + 2880) * 512, p_len = 2880 * 512;

TEST(DiskNames, EveryNameWhoseWindowOverlapsTheBytes) {
    const DiskNode image{false, makedev(254, 0), 1234};
    const DiskNode other{false, makedev(254, 0), 99};
    const std::vector<BlockDevice> devices = {
        loop_device("loop3", makedev(7, 3), image, p1, p_len),     // partition 1 of the image
        loop_device("loop4", makedev(7, 4), image, p2, 0),         // from partition 2 to the end
        loop_device("loop5", makedev(7, 5), image, 0, 0),          // the whole image
        partition_of("loop5p2", makedev(259, 2), makedev(7, 5), p2, p_len),
        loop_device("loop6", makedev(7, 6), block(7, 3)),          // a loop over loop3
        loop_device("loop7", makedev(7, 7), other),
        loop_device("loop8", makedev(7, 8), block(259, 2), 512, 0), // a loop over loop5p2
        disk_of("sdb", makedev(8, 16)),
        partition_of("sdb1", makedev(8, 17), makedev(8, 16), 2048 * 512, p_len),
        partition_of("sdb2", makedev(8, 18), makedev(8, 16), (2048 + 2880) * 512, p_len),
        loop_device("loop9", makedev(7, 9), block(8, 16), 2048 * 512 + 4096, 512),
    };
    const struct {
        const char* what;
        DiskName bytes;
        std::vector<DiskNode> names; // in any order
    } cases[] = {
        {"partition 1 of the image", {image, p1, p1 + p_len}, {image, block(7, 3), block(7, 5), block(7, 6)}},
        {"partition 2 of the image", {image, p2, p2 + p_len},
         {image, block(7, 4), block(7, 5), block(259, 2), block(7, 8)}},
        {"the sectors before partition 1", {image, 0, p1}, {image, block(7, 5)}},
        {"a loop over a loop, down to the image and up again", {block(7, 6), 0, 512},
         {block(7, 6), block(7, 3), image, block(7, 5)}},
        {"a partition of a loop, down to the image and up again", {block(259, 2), 0, to_the_end},
         {block(259, 2), block(7, 5), image, block(7, 4), block(7, 8)}},
        {"a partition of a disk: the disk, and the loop over its bytes", {block(8, 17), 0, to_the_end},
         {block(8, 17), block(8, 16), block(7, 9)}},
        {"the disk: its partitions and the loop", {block(8, 16), 0, to_the_end},
         {block(8, 16), block(8, 17), block(8, 18), block(7, 9)}},
        {"the loop over the disk: the disk and the partition under it", {block(7, 9), 0, to_the_end},
         {block(7, 9), block(8, 16), block(8, 17)}},
        {"another image", {other, 0, to_the_end}, {other, block(7, 7)}},
    };
    for (const auto& c : cases) {
        std::vector<DiskName> names;
        ASSERT_TRUE(disk_names(devices, c.bytes, names)) << c.what;
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names[0].node, c.bytes.node) << c.what << ": itself first";
        std::vector<std::string> got, want;
        const auto text = [](const DiskNode& n) {
            return (n.block ? "block " : "file ") + std::to_string(major(n.dev)) + ":" +
                   std::to_string(minor(n.dev)) + " " + std::to_string(n.ino);
        };
        for (const DiskName& n : names) got.push_back(text(n.node));
        for (const DiskNode& n : c.names) want.push_back(text(n));
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.what;
    }
}

// Each name carries the part of its own bytes that the run is.
TEST(DiskNames, EachNameWithItsOwnPartOfTheBytes) {
    const DiskNode image{false, makedev(254, 0), 1234};
    const std::vector<BlockDevice> devices = {
        loop_device("loop3", makedev(7, 3), image, 1000, 5000),
        partition_of("loop3p1", makedev(259, 1), makedev(7, 3), 1000, 2000),
    };
    std::vector<DiskName> names;
    ASSERT_TRUE(disk_names(devices, {block(259, 1), 100, to_the_end}, names));
    ASSERT_EQ(names.size(), 3u);
    const auto find = [&](const DiskNode& n) {
        for (const DiskName& d : names)
            if (d.node == n) return std::make_pair(d.first, d.end);
        return std::make_pair(uint64_t{0}, uint64_t{0});
    };
    EXPECT_EQ(find(block(259, 1)), std::make_pair(uint64_t{100}, to_the_end));
    EXPECT_EQ(find(block(7, 3)), std::make_pair(uint64_t{1100}, uint64_t{3000}));
    EXPECT_EQ(find(image), std::make_pair(uint64_t{2100}, uint64_t{4000}));
}

// The host's own loop devices over an image with a partition table: the
// loop driver's answers, and the lock of every name of the image.
class HostLoops : public testing::Test {
  protected:
    void SetUp() override {
        const std::string why = HostDisks::why_not();
        if (!why.empty()) GTEST_SKIP() << why;
        // Partition 1 from sector 2048, 4096 sectors long, of an 8 MB image.
        image = make_image_file(scratch.path + "/disk.img", 16384, 0, 0);
        put_partition(image, 1, 0x83, 2048, 4096);
        std::ofstream(scratch.path + "/other.img", std::ios::binary) << std::string(1 << 20, '\0');
    }
    void TearDown() override {
        for (int fd : fds) close(fd);
    }
    // The node of path, opened for a lock.
    int open_node(const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) fds.push_back(fd);
        return fd;
    }
    static DiskNode node_of(const std::string& path) {
        struct stat st;
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return disk_node_of(st);
    }

    const TempDir scratch{"pcloops"};
    std::string image;
    std::vector<int> fds;
    HostDisks disks;
};

TEST_F(HostLoops, TheLoopDriverTellsWhatLiesBehindEachLoopDevice) {
    const std::string windowed = disks.attach("-o 1048576 --sizelimit 2097152 " + image);
    const std::string stacked = disks.attach(windowed);
    const std::string whole = disks.attach("-P " + image);
    ASSERT_FALSE(windowed.empty() || stacked.empty() || whole.empty()) << "no loop devices free here";
    const std::string part = disks.partition(whole, 1);
    ASSERT_FALSE(part.empty()) << "no partition of " << whole;
    // A link to the image: the loop driver names the file itself.
    const std::string link = scratch.path + "/link.img";
    std::filesystem::create_hard_link(image, link);

    std::vector<BlockDevice> devices;
    ASSERT_TRUE(read_block_devices({}, devices));
    const auto device = [&](const std::string& path) -> const BlockDevice* {
        const DiskNode n = node_of(path);
        for (const BlockDevice& d : devices)
            if (d.dev == n.dev) return &d;
        return nullptr;
    };
    ASSERT_NE(device(windowed), nullptr);
    EXPECT_TRUE(device(windowed)->loop);
    EXPECT_EQ(device(windowed)->backing, node_of(link));
    EXPECT_EQ(device(windowed)->offset, 1048576u);
    EXPECT_EQ(device(windowed)->sizelimit, 2097152u);
    ASSERT_NE(device(stacked), nullptr);
    EXPECT_EQ(device(stacked)->backing, node_of(windowed));
    ASSERT_NE(device(part), nullptr);
    EXPECT_TRUE(device(part)->partition);
    EXPECT_EQ(device(part)->parent, node_of(whole).dev);
    EXPECT_EQ(device(part)->start, 2048u * 512);

    // The partition's bytes [1 MB, 3 MB) of the image are the window of the
    // first loop device, so every name of them is one of the image's.
    std::vector<DiskName> names;
    ASSERT_TRUE(disk_names(devices, {node_of(part), 0, to_the_end}, names));
    std::vector<DiskNode> found;
    for (const DiskName& n : names) found.push_back(n.node);
    for (const std::string& name : {image, windowed, stacked, whole, part})
        EXPECT_NE(std::find(found.begin(), found.end(), node_of(name)), found.end()) << name;
}

// One program's lock of one disk: the lock of one name alone, as earlier
// saves and runs took it, or the lock of the disk's identity.
struct Locker {
    bool identity;
    std::string path;
};

// Takes the lock; the descriptors that hold it are added to fds.
bool take(const Locker& l, std::vector<int>& fds) {
    const int fd = open(l.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    fds.push_back(fd);
    if (l.identity) return disk_identity_lock(fd, fds);
    return flock(fd, LOCK_EX) == 0;
}

TEST_F(HostLoops, EveryNameOfTheDiskMeetsOnOneLock) {
    const std::string loop = disks.attach("-P " + image);
    ASSERT_FALSE(loop.empty()) << "no loop device free here";
    const std::string part = disks.partition(loop, 1);
    ASSERT_FALSE(part.empty()) << "no partition of " << loop;
    const std::string other = scratch.path + "/other.img";
    const struct {
        const char* what;
        Locker holder, waiter;
        bool waits;
    } cases[] = {
        {"the loop device's own lock, then the image's identity", {false, loop}, {true, image}, true},
        {"the image's identity, then the loop device's own lock", {true, image}, {false, loop}, true},
        {"the image file's own lock, then the partition's identity", {false, image}, {true, part}, true},
        {"the image's identity (a drive path@1), then the partition device's", {true, image}, {true, part}, true},
        {"the partition device's identity, then the image's", {true, part}, {true, image}, true},
        {"the partition's identity, then its own lock and its disk's", {true, part}, {false, part}, true},
        {"the partition device's identity, then the image file's own lock", {true, part}, {false, image}, true},
        {"the image's identity, then another image's", {true, image}, {true, other}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> held;
        ASSERT_TRUE(take(c.holder, held));
        const pid_t pid = fork();
        if (pid == 0) {
            for (int fd : held) close(fd); // the holder's, not the waiter's
            std::vector<int> mine;
            _exit(take(c.waiter, mine) ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        int ws = 0;
        bool ended = false;
        const bool waiting = seen_waiting_for_lock(pid, c.waits ? 10 : 2, ws, ended);
        EXPECT_EQ(waiting, c.waits) << (ended ? "the waiter ended" : "the waiter is still running");
        for (int fd : held) close(fd);
        if (!ended) {
            ASSERT_EQ(waitpid(pid, &ws, 0), pid);
        }
        ASSERT_TRUE(WIFEXITED(ws));
        EXPECT_EQ(WEXITSTATUS(ws), 0) << "the waiter did not get its lock";
    }
}

// A name that cannot be opened is a lock that cannot be taken.
TEST(DiskIdentityLock, ANameThatCannotBeOpenedFailsTheLock) {
    const TempDir scratch("pcsysfs");
    HostTree tree{scratch.path + "/sys", scratch.path + "/dev"};
    std::filesystem::create_directories(tree.dev_dir);
    std::ofstream(scratch.path + "/a.img") << "x";
    const int fd = open((scratch.path + "/a.img").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<int> opened;
    EXPECT_FALSE(disk_identity_lock(fd, opened, tree)) << "no sysfs at all";
    std::filesystem::create_directories(tree.sys_dir + "/block/loop0");
    std::ofstream(tree.sys_dir + "/block/loop0/dev") << "7:0\n";
    EXPECT_FALSE(disk_identity_lock(fd, opened, tree)) << "a loop device without its node";
    std::filesystem::remove_all(tree.sys_dir + "/block/loop0");
    EXPECT_TRUE(disk_identity_lock(fd, opened, tree)) << "nothing over the image";
    EXPECT_TRUE(opened.empty());
    close(fd);
}

// A user who may not open a loop device (its node is root's) still learns
// from sysfs what lies behind it: that user's other files lock, the image
// under it does not. The trees read hold the real sysfs directories of the
// loop devices made here and nothing else, so that the loop devices of
// other programs on this host (over files the user may not reach, which
// fail the read, as they should) stay out of it.
TEST(DiskIdentityLock, AUserWhoCannotOpenALoopDeviceLocksAllButWhatLiesUnderIt) {
    const std::string why = HostDisks::why_not();
    if (!why.empty()) GTEST_SKIP() << why;
    const TempDir scratch("pcloops");
    const std::string image = scratch.path_of("disk.img"), other = scratch.path_of("other.img");
    namespace fs = std::filesystem;
    fs::permissions(scratch.path, fs::perms(0755));
    for (const std::string& path : {image, other}) {
        std::ofstream(path, std::ios::binary) << std::string(1 << 20, '\0');
        fs::permissions(path, fs::perms(0644));
    }
    HostDisks disks;
    const std::string loop = disks.attach("-o 4096 --sizelimit 65536 " + image);
    ASSERT_FALSE(loop.empty()) << "no loop device free here";
    struct stat st;
    ASSERT_EQ(stat(loop.c_str(), &st), 0);
    const dev_t loop_dev = st.st_rdev;
    ASSERT_EQ(stat(image.c_str(), &st), 0);
    const DiskNode image_node = disk_node_of(st);
    // The second tree holds a loop device over a file removed since as well,
    // which nobody can tell from any other now: it fails the read.
    const std::string gone = scratch.path_of("gone.img");
    std::ofstream(gone, std::ios::binary) << std::string(1 << 20, '\0');
    const std::string over_gone = disks.attach(gone);
    ASSERT_FALSE(over_gone.empty()) << "no loop device free here";
    fs::remove(gone);
    const HostTree tree{scratch.path_of("sys"), "/dev"}, tree_gone{scratch.path_of("sys_gone"), "/dev"};
    for (const auto& [dir, loops] : {std::pair{tree.sys_dir, std::vector{loop}},
                                     std::pair{tree_gone.sys_dir, std::vector{loop, over_gone}}}) {
        fs::create_directories(dir + "/block");
        for (const std::string& l : loops) {
            const std::string name = l.substr(l.rfind('/') + 1);
            fs::create_directory_symlink("/sys/block/" + name, dir + "/block/" + name);
        }
    }

    // What nobody finds, as a line of each fault.
    const auto as_nobody = [&]() -> std::string {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            return "could not become nobody\n";
        if (const int fd = open(loop.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0 || errno != EACCES)
            return "nobody's open of " + loop + " did not fail with EACCES\n";
        std::vector<BlockDevice> devices;
        if (!read_block_devices(tree, devices))
            return std::string("the block devices were not read: ") + std::strerror(errno) + "\n";
        if (std::vector<BlockDevice> more; read_block_devices(tree_gone, more) || errno != EACCES)
            return "a loop device over a removed file did not fail the read with EACCES\n";
        const BlockDevice* d = find_block_device(devices, loop_dev);
        if (d == nullptr || !d->loop || !(d->backing == image_node) || d->backing_path != image ||
            d->offset != 4096 || d->sizelimit != 65536)
            return "the loop device's backing and window were not found\n";
        const struct {
            std::string path;
            bool locks;
        } cases[] = {{other, true}, {image, false}};
        std::string faults;
        for (const auto& c : cases) {
            const int fd = open(c.path.c_str(), O_RDONLY | O_CLOEXEC);
            std::vector<int> opened;
            const bool locked = fd >= 0 && disk_identity_lock(fd, opened, tree);
            if (locked != c.locks || (!locked && errno != EACCES))
                faults += c.path + (locked ? " locked" : std::string(" did not lock: ") + std::strerror(errno)) + "\n";
            for (int o : opened) close(o);
            if (fd >= 0) close(fd);
        }
        return faults;
    };
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        const std::string faults = as_nobody();
        const bool written = write(report[1], faults.data(), faults.size()) == static_cast<ssize_t>(faults.size());
        _exit(written ? 0 : 1);
    }
    close(report[1]);
    ASSERT_GT(pid, 0);
    std::string faults;
    char buf[512];
    ssize_t n;
    while ((n = read(report[0], buf, sizeof buf)) > 0) faults.append(buf, static_cast<size_t>(n));
    close(report[0]);
    int ws = 0;
    ASSERT_EQ(waitpid(pid, &ws, 0), pid);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
    EXPECT_EQ(faults, "");
}

} // namespace
