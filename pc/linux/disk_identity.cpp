// The identity of a disk on Linux. A name proves nothing: a hard link, a
// symbolic link, a second loop device, a partition device and its disk all
// reach the same bytes. sysfs lists the block devices, each disk with its
// partitions (where they start, how long they are); the loop driver says
// what lies behind each loop device (the device and inode of its backing
// file, or the block device, and the window of it shown), or, to a user who
// may not open the device, sysfs does (the name of that file and the
// window). From these the names of a run of bytes are found by walking down
// to what lies beneath (partition to disk, loop device to its backing) and
// from each of those up to everything over it whose window overlaps the
// bytes. Anything that cannot be read is a disk that cannot be told, and
// says so.
#include "pc/linux/disk_identity.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <linux/major.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <unistd.h>

namespace {

bool fail_parse() {
    errno = EINVAL;
    return false;
}

// The whole of a small file of sysfs, without the line break that ends each
// value (a path may end in one of its own).
bool read_text(const std::string& path, std::string& text) {
    if (!read_whole_file(path, text)) return false;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return true;
}

// A decimal number alone on its line.
bool read_number(const std::string& path, uint64_t& value) {
    std::string text;
    if (!read_text(path, text)) return false;
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return fail_parse();
    value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

// "major:minor", as the dev files of sysfs write it.
bool read_devno(const std::string& path, dev_t& dev) {
    std::string text;
    if (!read_text(path, text)) return false;
    const size_t colon = text.find(':');
    const auto digits = [](const std::string& s) {
        return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (colon == std::string::npos || !digits(text.substr(0, colon)) || !digits(text.substr(colon + 1)))
        return fail_parse();
    dev = makedev(std::strtoul(text.c_str(), nullptr, 10),
                  std::strtoul(text.c_str() + colon + 1, nullptr, 10));
    return true;
}

std::string real_path(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::string();
    std::string result = real;
    std::free(real);
    return result;
}

// Whether path exists; false with errno for anything but "it does not".
bool exists(const std::string& path, bool& found) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return found = true;
    found = false;
    return errno == ENOENT || errno == ENOTDIR;
}

// a + b, kept at the open end when it would pass it.
uint64_t add(uint64_t a, uint64_t b) { return b >= to_the_end - a ? to_the_end : a + b; }

// What the loop driver says of the loop device open as fd; false with errno
// ENXIO for a loop device with nothing behind it.
bool loop_status(int fd, BlockDevice& device) {
    loop_info64 info{};
    if (ioctl(fd, LOOP_GET_STATUS64, &info) != 0) return false;
    device.loop = true;
    device.offset = info.lo_offset;
    device.sizelimit = info.lo_sizelimit;
    // A block device behind it has a device number of its own; a file has
    // only its file system's and its inode.
    if (info.lo_rdevice != 0) {
        device.backing = {true, static_cast<dev_t>(info.lo_rdevice), 0};
    } else {
        device.backing = {false, static_cast<dev_t>(info.lo_device),
                          static_cast<ino_t>(info.lo_inode)};
    }
    return true;
}

// What sysfs says lies behind a bound loop device, for a reader that may
// not open its node (it is root's): the loop driver's name for its backing
// file and the window, and what stands at that name. The loop directory is
// there only while the device is bound, and an empty name is a device being
// let go: both are nothing behind it. The name is the file's path as the
// kernel sees it now, so the file there is taken for the backing only when
// it is a regular file or a block device (not a link: the kernel names the
// file itself) and the kernel gives the same name again after the look
// (the file was not renamed away meanwhile). A name ending in " (deleted)",
// a file removed since or one that cannot be told from it, a name that does
// not stand, or one that changed cannot be told: false, with errno
// `cannot_open`, the open that sysfs was to stand in for. A loop device made
// in another mount namespace names its file as that namespace sees it; a
// different file at that path here cannot be told from it.
bool loop_from_sysfs(const std::string& sys_entry, int cannot_open, BlockDevice& device) {
    const std::string dir = sys_entry + "/loop";
    std::string name, again;
    uint64_t offset = 0, sizelimit = 0;
    if (!read_text(dir + "/backing_file", name) || !read_number(dir + "/offset", offset) ||
        !read_number(dir + "/sizelimit", sizelimit))
        return errno == ENOENT; // not bound, or no longer
    if (name.empty()) return true;
    struct stat st;
    const bool stands = name[0] == '/' && !name.ends_with(" (deleted)") &&
                        lstat(name.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
    if (stands && !read_text(dir + "/backing_file", again)) return errno == ENOENT;
    if (!stands || again != name) {
        errno = cannot_open;
        return false;
    }
    device.loop = true;
    device.offset = offset;
    device.sizelimit = sizelimit;
    device.backing = disk_node_of(st);
    device.backing_path = name;
    return true;
}

bool read_loop(const HostTree& tree, const std::string& sys_entry, BlockDevice& device) {
    const std::string node = device_node(tree, device);
    if (node.empty()) return false;
    const int fd = open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) return loop_from_sysfs(sys_entry, errno, device);
    if (fd < 0) return false;
    const bool bound = loop_status(fd, device);
    const int error = bound ? 0 : errno;
    close(fd);
    if (error == ENXIO) return true; // nothing behind it
    if (error != 0) {
        errno = error;
        return false;
    }
    // The driver's own name for what is behind it, for opening it; a file
    // removed since is named with " (deleted)".
    std::string path;
    if (read_text(sys_entry + "/loop/backing_file", path)) {
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() && path.ends_with(deleted))
            path.resize(path.size() - deleted.size());
        device.backing_path = path;
    } else if (errno != ENOENT) {
        return false;
    }
    return true;
}

// Whether a device's directory of sysfs went away while it was read: the
// device was deleted (a loop device detached, a partition table read
// again), so it is no name of any disk now. Anything else that cannot be
// read is no such answer.
bool gone(const std::string& dir) {
    const int error = errno;
    struct stat st;
    const bool missing = stat(dir.c_str(), &st) != 0 && errno == ENOENT;
    errno = error;
    return missing;
}

// The next entry of a directory; null at its end, and with ok false when
// the directory could not be read to its end.
dirent* next_entry(DIR* dir, bool& ok) {
    errno = 0;
    dirent* e = readdir(dir);
    if (e == nullptr && errno != 0) ok = false;
    return e;
}

// The partitions in a disk's directory of sysfs: the directories that hold
// a "partition" file.
bool read_partitions(const std::string& disk_dir, const BlockDevice& disk,
                     std::vector<BlockDevice>& devices) {
    DIR* dir = opendir(disk_dir.c_str());
    if (dir == nullptr) return false;
    bool ok = true;
    while (dirent* e = next_entry(dir, ok)) {
        if (e->d_name[0] == '.' || (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN)) continue;
        const std::string part_dir = disk_dir + "/" + e->d_name;
        bool is_partition = false;
        if (!exists(part_dir + "/partition", is_partition)) {
            ok = false;
            break;
        }
        if (!is_partition) continue;
        BlockDevice part;
        part.name = e->d_name;
        part.partition = true;
        part.parent = disk.dev;
        uint64_t start = 0, size = 0;
        if (!read_devno(part_dir + "/dev", part.dev) || !read_number(part_dir + "/start", start) ||
            !read_number(part_dir + "/size", size) || start > UINT64_MAX / 512 ||
            size > UINT64_MAX / 512) {
            if (gone(part_dir)) continue;
            ok = false;
            break;
        }
        part.start = start * 512;
        part.size = size * 512;
        devices.push_back(part);
    }
    const int saved = errno;
    closedir(dir);
    errno = saved;
    return ok;
}

// The part [first, end) of a window [w_first, w_end) as bytes of the window,
// false when they do not overlap.
bool within(uint64_t first, uint64_t end, uint64_t w_first, uint64_t w_end, DiskName& part) {
    if (!(first < w_end && w_first < end)) return false;
    part.first = std::max(first, w_first) - w_first;
    part.end = std::min(end, w_end) == to_the_end ? to_the_end : std::min(end, w_end) - w_first;
    return true;
}

// Where the window of the loop device d over its backing ends; a size
// limit of 0 runs to the end.
uint64_t loop_window_end(const BlockDevice& d) {
    return d.sizelimit == 0 ? to_the_end : add(d.offset, d.sizelimit);
}

// The stacks one disk may carry: partitions, loops over them, loops over
// those. Past this the walk is taken for a ring.
constexpr size_t most_names = 256;

} // namespace

bool read_whole_file(const std::string& path, std::string& text) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    text.clear();
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

bool sysfs_partition(const std::string& entry, std::string& parent_name, uint64_t& start) {
    uint64_t number = 0;
    uint64_t first = 0;
    if (!read_number(entry + "/partition", number) || !read_number(entry + "/start", first))
        return false;
    // A partition's directory sits inside its disk's.
    const std::string parent = real_path(entry + "/..");
    const size_t slash = parent.rfind('/');
    if (slash == std::string::npos || slash + 1 >= parent.size()) return false;
    parent_name = parent.substr(slash + 1);
    start = first;
    return true;
}

DiskBehind disk_behind(const std::string& path) {
    DiskBehind behind{path, 0};
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return behind;
    const std::string entry = "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                              std::to_string(minor(st.st_rdev));
    std::string parent;
    uint64_t start = 0;
    if (!sysfs_partition(entry, parent, start)) return behind;
    // The disk's node lives beside the partition's: /dev/sdb1 -> /dev/sdb.
    std::string node = real_path(path);
    if (node.empty()) node = path;
    behind.path = node.substr(0, node.rfind('/') + 1) + parent;
    behind.volume_start = start;
    return behind;
}

const BlockDevice* find_block_device(const std::vector<BlockDevice>& devices, dev_t dev) {
    for (const BlockDevice& d : devices)
        if (d.dev == dev) return &d;
    return nullptr;
}

DiskNode disk_node_of(const struct stat& st) {
    if (S_ISBLK(st.st_mode)) return {true, st.st_rdev, 0};
    return {false, st.st_dev, st.st_ino};
}

std::string device_node(const HostTree& tree, const BlockDevice& device) {
    std::string name = device.name;
    std::replace(name.begin(), name.end(), '!', '/');
    const std::string node = tree.dev_dir + "/" + name;
    struct stat st;
    if (stat(node.c_str(), &st) != 0) return std::string();
    if (!S_ISBLK(st.st_mode) || st.st_rdev != device.dev) {
        errno = ENODEV;
        return std::string();
    }
    return node;
}

bool read_block_devices(const HostTree& tree, std::vector<BlockDevice>& devices) {
    devices.clear();
    const std::string block = tree.sys_dir + "/block";
    DIR* dir = opendir(block.c_str());
    if (dir == nullptr) return false;
    bool ok = true;
    while (dirent* e = next_entry(dir, ok)) {
        if (e->d_name[0] == '.') continue;
        const std::string entry = block + "/" + e->d_name;
        BlockDevice disk;
        disk.name = e->d_name;
        const size_t before = devices.size();
        if (!read_devno(entry + "/dev", disk.dev) ||
            (major(disk.dev) == LOOP_MAJOR && !read_loop(tree, entry, disk)) ||
            (devices.push_back(disk), !read_partitions(entry, disk, devices))) {
            devices.resize(before);
            if (gone(entry)) continue;
            ok = false;
            break;
        }
    }
    const int saved = errno;
    closedir(dir);
    errno = saved;
    return ok;
}

bool disk_names(const std::vector<BlockDevice>& devices, const DiskName& start,
                std::vector<DiskName>& names) {
    names.clear();
    // Each name found, and whether the walk reached it going down (so that
    // what lies beneath it is walked too) or going up.
    std::vector<std::pair<DiskName, bool>> work{{start, true}};
    std::vector<std::pair<DiskName, bool>> seen;
    while (!work.empty()) {
        const DiskName name = work.back().first;
        const bool down = work.back().second;
        work.pop_back();
        const bool again = std::any_of(seen.begin(), seen.end(), [&](const auto& s) {
            return s.first.node == name.node && s.first.first == name.first &&
                   s.first.end == name.end && (s.second || !down);
        });
        if (again) continue;
        seen.push_back({name, down});
        if (seen.size() > most_names) {
            errno = ELOOP;
            return false;
        }
        if (std::none_of(names.begin(), names.end(),
                         [&](const DiskName& n) { return n.node == name.node; }))
            names.push_back(name);
        const BlockDevice* self = name.node.block ? find_block_device(devices, name.node.dev) : nullptr;
        if (down && self != nullptr && self->partition) {
            const uint64_t end = std::min(name.end, self->size);
            if (name.first < end)
                work.push_back({{{true, self->parent, 0}, add(name.first, self->start),
                                 add(end, self->start)},
                                true});
        }
        if (down && self != nullptr && self->loop) {
            const uint64_t end = std::min(add(name.end, self->offset), loop_window_end(*self));
            const uint64_t first = add(name.first, self->offset);
            if (first < end) work.push_back({{self->backing, first, end}, true});
        }
        // What lies over it: loop devices backed by it, and its partitions.
        for (const BlockDevice& d : devices) {
            DiskName over;
            over.node = {true, d.dev, 0};
            if (d.loop && d.backing == name.node) {
                if (within(name.first, name.end, d.offset, loop_window_end(d), over))
                    work.push_back({over, false});
            } else if (d.partition && name.node.block && d.parent == name.node.dev) {
                if (within(name.first, name.end, d.start, add(d.start, d.size), over))
                    work.push_back({over, false});
            }
        }
    }
    return true;
}

namespace {

constexpr int name_open_flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Opens a name of the disk to lock it: a block device by its node under
// dev_dir, a file by the name the loop driver has for it, checked to be that
// very file (it may have been renamed over since). -1 with errno when none
// opens as that node.
int open_name(const HostTree& tree, const std::vector<BlockDevice>& devices, const DiskNode& node) {
    std::vector<std::string> paths;
    if (node.block) {
        if (const BlockDevice* d = find_block_device(devices, node.dev)) {
            const std::string path = device_node(tree, *d);
            if (path.empty()) return -1;
            paths.push_back(path);
        }
    } else {
        for (const BlockDevice& d : devices)
            if (d.loop && d.backing == node && !d.backing_path.empty())
                paths.push_back(d.backing_path);
    }
    errno = ENOENT;
    for (const std::string& path : paths) {
        const int fd = open(path.c_str(), name_open_flags);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) &&
            disk_node_of(st) == node)
            return fd;
        close(fd);
        errno = ENODEV;
    }
    return -1;
}

// The order of the locks: what flock locks is the node opened, so two nodes
// of one device are two locks.
struct Held {
    int fd;
    dev_t rdev; // 0 for a file
    dev_t dev;
    ino_t ino;
    auto key() const { return std::tie(rdev, dev, ino); }
};

Held held_of(int fd, const struct stat& st) {
    return {fd, S_ISBLK(st.st_mode) ? st.st_rdev : 0, st.st_dev, st.st_ino};
}

} // namespace

bool disk_identity_lock(int fd, std::vector<int>& opened, const HostTree& tree) {
    struct stat own;
    if (fstat(fd, &own) != 0) return false;
    if (!S_ISREG(own.st_mode) && !S_ISBLK(own.st_mode)) {
        errno = ENODEV;
        return false;
    }
    std::vector<BlockDevice> devices;
    std::vector<DiskName> names;
    DiskName start;
    start.node = disk_node_of(own);
    if (!read_block_devices(tree, devices) || !disk_names(devices, start, names)) return false;
    std::vector<Held> held{held_of(fd, own)};
    for (const DiskName& name : names) {
        // fd is its own file; a device is locked by its node under /dev too,
        // where another program opens it.
        if (!name.node.block && name.node == start.node) continue;
        const int named = open_name(tree, devices, name.node);
        if (named < 0) return false;
        opened.push_back(named);
        struct stat st;
        if (fstat(named, &st) != 0) return false;
        const Held h = held_of(named, st);
        // A second flock of one node from this process would wait for itself.
        if (std::none_of(held.begin(), held.end(),
                         [&](const Held& o) { return o.dev == h.dev && o.ino == h.ino; }))
            held.push_back(h);
    }
    // Highest first: a partition's device number is above its disk's, so a
    // partition is locked before its disk, as a lock of the two always was.
    std::sort(held.begin(), held.end(),
              [](const Held& a, const Held& b) { return a.key() > b.key(); });
    for (const Held& h : held)
        while (flock(h.fd, LOCK_EX) != 0)
            if (errno != EINTR) return false;
    return true;
}
