// The mount check. Names prove nothing: a hard link, a symbolic link, a
// bind-mount path, a second loop device and a partition device all reach the
// same bytes under another name, and a mount made in another mount namespace
// is in no table this process can read. So the check takes the names of the
// bytes rootsort would rewrite from the kernel (disk_identity.h) and asks
// the kernel of each block device among them whether anybody holds it: an
// exclusive open fails with EBUSY while a file system is mounted on it, in
// whatever namespace. The mount table adds what no device shows: a file
// system mounted straight from the image file. A loop device counts only
// where its window overlaps the bytes in question, so a loop device over
// another partition of the same disk image does not stop a sort.
#include "mount_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The mount table writes blanks, tabs, newlines and backslashes as \ooo.
std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() &&
            std::isdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(s[i + 3]))) {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
        const size_t end = std::min(line.find(' ', at), line.size());
        out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

struct Mount {
    dev_t dev;          // what the mount's st_dev is
    std::string source; // what it says it came from
};

// Each line: id, parent, major:minor, root, mount point, options, optional
// fields up to a "-", then the type, the source and the super options. A
// line of another shape is a table this check cannot read.
bool read_mounts(const std::string& proc_dir, std::vector<Mount>& mounts) {
    std::string text;
    if (!read_whole_file(proc_dir + "/self/mountinfo", text)) return false;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::vector<std::string> w = words(text.substr(at, end - at));
        at = end + 1;
        if (w.empty()) continue;
        unsigned major_no = 0, minor_no = 0;
        char tail = 0;
        const auto dash = std::find(w.begin(), w.end(), "-");
        if (w.size() < 6 || std::sscanf(w[2].c_str(), "%u:%u%c", &major_no, &minor_no, &tail) != 2 ||
            w.end() - dash < 3)
            return false;
        mounts.push_back({makedev(major_no, minor_no), unescape(*(dash + 2))});
    }
    return true;
}

// A file system mounted from one of the names: its device number, or its
// source naming that very file or device.
bool mounted_here(const std::vector<Mount>& mounts, const DiskNode& node) {
    for (const Mount& m : mounts) {
        if (node.block && m.dev == node.dev) return true;
        struct stat src;
        if (!m.source.empty() && m.source[0] == '/' && stat(m.source.c_str(), &src) == 0 &&
            (S_ISREG(src.st_mode) || S_ISBLK(src.st_mode)) && disk_node_of(src) == node)
            return true;
    }
    return false;
}

// Whether the exclusive open of a name says nothing: fd's own device, which
// rootsort opened exclusively itself, and the disks under it, which that
// open claims.
bool claimed_by_us(const std::vector<BlockDevice>& devices, const DiskNode& own,
                   const DiskNode& name) {
    if (!own.block || !name.block) return false;
    if (name == own) return true;
    for (const BlockDevice* o = find_block_device(devices, own.dev); o != nullptr && o->partition;
         o = find_block_device(devices, o->parent))
        if (o->parent == name.dev) return true;
    return false;
}

} // namespace

bool is_mounted(int fd, uint64_t first, uint64_t end, std::vector<int>& held,
                const MountTables& tables) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) return true;
    std::vector<Mount> mounts;
    std::vector<BlockDevice> devices;
    std::vector<DiskName> names;
    const DiskName bytes{disk_node_of(st), first, end};
    if (!read_mounts(tables.proc_dir, mounts) || !read_block_devices(tables, devices) ||
        !disk_names(devices, bytes, names))
        return true;
    for (const DiskName& name : names)
        if (mounted_here(mounts, name.node)) return true;
    // A disk held exclusively, by fd or a probe, has no partition held by
    // anybody else (the kernel refuses the one while the other is held), and
    // a probe of one of its partitions would meet the disk's own claim: so
    // the disks are probed first, and the partitions of those held are not.
    std::vector<dev_t> exclusive;
    if (bytes.node.block) exclusive.push_back(bytes.node.dev);
    for (const bool partitions : {false, true}) {
        for (const DiskName& name : names) {
            if (!name.node.block || claimed_by_us(devices, bytes.node, name.node)) continue;
            const BlockDevice* device = find_block_device(devices, name.node.dev);
            if (device == nullptr) return true;
            if (device->partition != partitions) continue;
            if (partitions && std::find(exclusive.begin(), exclusive.end(), device->parent) !=
                                  exclusive.end())
                continue;
            const std::string node = device_node(tables, *device);
            if (node.empty()) return true;
            const int probe =
                open(node.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            if (probe < 0) return true; // EBUSY: mounted or held; anything else: cannot tell
            held.push_back(probe);
            exclusive.push_back(device->dev);
        }
    }
    return false;
}
