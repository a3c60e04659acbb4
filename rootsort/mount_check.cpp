// The mount check. A mount names its source by device node (/dev/fd0,
// /dev/sdb1), by a link to one (/dev/disk/by-label/...), or, for a FUSE file
// system, sometimes by the image file itself. An image mounted with -o loop
// shows up as /dev/loopN, and only /sys/block/loopN/loop/backing_file tells
// which file is behind it.
#include "mount_check.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

std::string canonical(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) != nullptr ? std::string(buf) : path;
}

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

bool all_digits(const std::string& s, size_t from) {
    if (from >= s.size()) return false;
    for (size_t i = from; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// Whether block device name `dev` is disk `disk` or one of its partitions:
// sdb1 of sdb, loop3p1 of loop3 (a name ending in a digit takes a 'p'), but
// not loop30 of loop3.
bool is_disk_or_partition(const std::string& dev, const std::string& disk) {
    if (dev.compare(0, disk.size(), disk) != 0) return false;
    if (dev.size() == disk.size()) return true;
    if (std::isdigit(static_cast<unsigned char>(disk.back())))
        return dev[disk.size()] == 'p' && all_digits(dev, disk.size() + 1);
    return all_digits(dev, disk.size());
}

// The loop devices whose backing file is `file`.
std::vector<std::string> loops_backed_by(const std::string& file, const std::string& sys_block) {
    std::vector<std::string> loops;
    DIR* dir = opendir(sys_block.c_str());
    if (dir == nullptr) return loops;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.compare(0, 4, "loop") != 0) continue;
        std::ifstream in(sys_block + "/" + name + "/loop/backing_file");
        std::string backing;
        if (!std::getline(in, backing)) continue;
        const std::string deleted = " (deleted)";
        if (backing.size() > deleted.size() &&
            backing.compare(backing.size() - deleted.size(), deleted.size(), deleted) == 0)
            backing.resize(backing.size() - deleted.size());
        if (backing == file) loops.push_back(name);
    }
    closedir(dir);
    return loops;
}

} // namespace

bool is_mounted(const std::string& path, const MountTables& tables) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    const std::string self = canonical(path);
    std::vector<std::string> disks; // device names under /dev that stand for the drive
    if (S_ISBLK(st.st_mode)) {
        disks.push_back(self.substr(self.rfind('/') + 1));
    } else {
        disks = loops_backed_by(self, tables.sys_block_dir);
    }

    std::ifstream mounts(tables.mounts_file);
    if (!mounts) return true;
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string source;
        if (!(fields >> source)) continue;
        source = unescape(source);
        if (source.empty() || source[0] != '/') continue; // proc, tmpfs, ...
        const std::string real = canonical(source);
        if (real == self) return true;
        struct stat src;
        if (S_ISBLK(st.st_mode) && stat(real.c_str(), &src) == 0 && S_ISBLK(src.st_mode) &&
            src.st_rdev == st.st_rdev)
            return true;
        if (real.compare(0, 5, "/dev/") == 0) {
            const std::string dev = real.substr(real.rfind('/') + 1);
            for (const auto& disk : disks)
                if (is_disk_or_partition(dev, disk)) return true;
        }
    }
    return false;
}
