// The mount check. Names prove nothing: a hard link, a symbolic link, a
// bind-mount path and a second loop device all reach one file under another
// name. So the check compares identities. The mount table
// (/proc/self/mountinfo) gives each mount's device number; /sys/block gives
// every disk's device number and its partitions' (with their start and
// length in 512-byte units), and for a loop device the file behind it, the
// offset into that file and the size limit (0 for "to the file's end").
// A loop device counts only where its window into the file overlaps the
// bytes rootsort would rewrite, so a loop device over another partition of
// the same disk image does not stop a sort.
#include "mount_check.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>
#include <vector>

namespace {

constexpr int64_t open_end = INT64_MAX;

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

bool read_line(const std::string& path, std::string& line) {
    std::ifstream in(path);
    return static_cast<bool>(std::getline(in, line));
}

bool read_number(const std::string& path, int64_t& value) {
    std::string line;
    if (!read_line(path, line)) return false;
    std::istringstream in(line);
    return static_cast<bool>(in >> value) && value >= 0;
}

// "major:minor", as both mountinfo and the dev files of /sys write it.
bool parse_devno(const std::string& text, dev_t& dev) {
    unsigned major_no = 0, minor_no = 0;
    char colon = 0;
    std::istringstream in(text);
    if (!(in >> major_no >> colon >> minor_no) || colon != ':') return false;
    dev = makedev(major_no, minor_no);
    return true;
}

struct Mounts {
    std::vector<dev_t> devices;       // what each mount's st_dev is
    std::vector<std::string> sources; // what each mount says it came from
};

// Each line: id, parent, major:minor, root, mount point, options, optional
// fields up to a "-", then the type, the source and the super options.
bool read_mounts(const std::string& proc_dir, Mounts& mounts) {
    std::ifstream in(proc_dir + "/self/mountinfo");
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, word;
        if (!(fields >> id >> parent >> devno)) continue;
        dev_t dev;
        if (parse_devno(devno, dev)) mounts.devices.push_back(dev);
        while (fields >> word && word != "-") {
        }
        std::string type, source;
        if (fields >> type >> source) mounts.sources.push_back(unescape(source));
    }
    return true;
}

// A disk of /sys/block and its partitions.
struct Part {
    dev_t dev;
    int64_t start = 0, length = 0; // in bytes
};
struct Disk {
    std::string dir; // its directory under /sys/block
    dev_t dev;
    std::vector<Part> parts;
};

bool read_disks(const std::string& sys_dir, std::vector<Disk>& disks) {
    const std::string block = sys_dir + "/block";
    DIR* dir = opendir(block.c_str());
    if (dir == nullptr) return false;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        Disk disk;
        disk.dir = block + "/" + name;
        std::string line;
        if (!read_line(disk.dir + "/dev", line) || !parse_devno(line, disk.dev)) continue;
        if (DIR* sub = opendir(disk.dir.c_str())) {
            while (dirent* p = readdir(sub)) {
                const std::string part_dir = disk.dir + "/" + p->d_name;
                Part part;
                int64_t start = 0, length = 0;
                if (p->d_name[0] == '.' || !read_line(part_dir + "/partition", line) ||
                    !read_line(part_dir + "/dev", line) || !parse_devno(line, part.dev) ||
                    !read_number(part_dir + "/start", start) ||
                    !read_number(part_dir + "/size", length))
                    continue;
                part.start = start * 512;
                part.length = length * 512;
                disk.parts.push_back(part);
            }
            closedir(sub);
        }
        disks.push_back(disk);
    }
    closedir(dir);
    return true;
}

bool overlaps(int64_t a_first, int64_t a_end, int64_t b_first, int64_t b_end) {
    return a_first < b_end && b_first < a_end;
}

// a + b, kept below the open end.
int64_t add(int64_t a, int64_t b) { return b >= open_end - a ? open_end : a + b; }

struct Host {
    Mounts mounts;
    std::vector<Disk> disks;

    bool mounted(dev_t dev) const {
        for (dev_t d : mounts.devices)
            if (d == dev) return true;
        return false;
    }
    const Disk* disk_of(dev_t dev) const {
        for (const Disk& d : disks)
            if (d.dev == dev) return &d;
        return nullptr;
    }
};

bool same_thing(const struct stat& a, const struct stat& b) {
    if (S_ISBLK(a.st_mode)) return S_ISBLK(b.st_mode) && a.st_rdev == b.st_rdev;
    return !S_ISBLK(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file behind a loop device, with " (deleted)" cut from a removed one;
// false when the disk is no loop device.
bool loop_backing(const Disk& disk, std::string& backing) {
    if (!read_line(disk.dir + "/loop/backing_file", backing)) return false;
    const std::string deleted = " (deleted)";
    if (backing.size() > deleted.size() &&
        backing.compare(backing.size() - deleted.size(), deleted.size(), deleted) == 0)
        backing.resize(backing.size() - deleted.size());
    return true;
}

// The window of the backing file that a loop device shows.
void loop_window(const Disk& disk, int64_t& first, int64_t& end) {
    int64_t offset = 0, limit = 0;
    read_number(disk.dir + "/loop/offset", offset);
    read_number(disk.dir + "/loop/sizelimit", limit);
    first = offset;
    end = limit > 0 ? add(offset, limit) : open_end;
}

bool region_mounted(const Host& host, const struct stat& what, int64_t first, int64_t end,
                    int depth);

// A block device: itself or any of its partitions mounted; and, when it is a
// loop device, the part of its backing file that [first, end) maps to.
bool block_device_mounted(const Host& host, const struct stat& what, int64_t first, int64_t end,
                          int depth) {
    if (host.mounted(what.st_rdev)) return true;
    const Disk* disk = host.disk_of(what.st_rdev);
    if (disk == nullptr) {
        // A partition: its disk lists it.
        for (const Disk& d : host.disks)
            for (const Part& p : d.parts)
                if (p.dev == what.st_rdev) return false;
        return true; // not described anywhere: it cannot be checked
    }
    for (const Part& p : disk->parts)
        if (host.mounted(p.dev)) return true;
    std::string backing;
    if (!loop_backing(*disk, backing)) return false;
    struct stat behind;
    if (depth > 4 || stat(backing.c_str(), &behind) != 0) return true;
    int64_t loop_first = 0, loop_end = 0;
    loop_window(*disk, loop_first, loop_end);
    const int64_t to = end == open_end ? loop_end : std::min(add(loop_first, end), loop_end);
    return region_mounted(host, behind, add(loop_first, first), to, depth + 1);
}

bool region_mounted(const Host& host, const struct stat& what, int64_t first, int64_t end,
                    int depth) {
    if (S_ISBLK(what.st_mode) && block_device_mounted(host, what, first, end, depth)) return true;

    // A file system mounted straight from it (FUSE names the image itself).
    for (const std::string& source : host.mounts.sources) {
        struct stat src;
        if (!source.empty() && source[0] == '/' && stat(source.c_str(), &src) == 0 &&
            same_thing(what, src))
            return true;
    }

    // Every loop device over it whose window overlaps the bytes in question.
    for (const Disk& disk : host.disks) {
        std::string backing;
        if (!loop_backing(disk, backing)) continue;
        struct stat behind;
        const bool known = stat(backing.c_str(), &behind) == 0;
        if (known && !same_thing(what, behind)) continue;
        int64_t loop_first = 0, loop_end = 0;
        loop_window(disk, loop_first, loop_end);
        if (!overlaps(loop_first, loop_end, first, end)) continue;
        if (host.mounted(disk.dev)) return true;
        for (const Part& p : disk.parts) {
            const int64_t part_first = add(loop_first, p.start);
            const int64_t part_end = std::min(add(part_first, p.length), loop_end);
            if (overlaps(part_first, part_end, first, end) && host.mounted(p.dev)) return true;
        }
    }
    return false;
}

} // namespace

bool is_mounted(const struct stat& image, int64_t first, int64_t end, const MountTables& tables) {
    Host host;
    if (!read_mounts(tables.proc_dir, host.mounts) || !read_disks(tables.sys_dir, host.disks))
        return true;
    return region_mounted(host, image, first, end, 0);
}
