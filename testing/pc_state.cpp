// The records of pc/ put back and described (see pc_state.h).
#include "testing/pc_state.h"

#include "pc/console_device.h"
#include "pc/crit_hook.h"
#include "pc/dos_disk_reset.h"
#include "pc/dos_version.h"
#include "pc/far_memory.h"
#include "pc/linux/fault.h"
#include "pc/linux/image_cache.h"
#include "pc/linux/stand_in.h"
#include "testing/pc_test_images.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Puts the records of pc/ back to one starting state and describes them as named strings, so that
// two snapshots show by comparison what has changed. The directory the process started in is noted
// before main runs, and each reset returns to it.
const fs::path start_directory = fs::current_path();

std::string set_or_none(const void* p) { return p != nullptr ? "set" : "none"; }

// The files and directories the process holds open, by the links of
// /proc/self/fd, leaving out the terminal and the walk's own.
std::string open_files() {
    std::string list;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        const fs::path target = fs::read_symlink(fd.path(), ec);
        // Pipes and sockets have link texts such as pipe:[123], which are not absolute paths, so
        // they drop out here together with links that can no longer be read.
        if (ec || !target.is_absolute()) continue;
        const std::string t = target.string();
        if (t.rfind("/dev/", 0) == 0 || t.rfind("/proc/", 0) == 0) continue;
        list += t + " ";
    }
    return list.empty() ? "none" : list;
}

} // namespace

void pc_state_reset() {
    console_device_set(nullptr);
    crit_hook_install(nullptr);
    dos_version_set(7);
    far_memory_reset();
    // The plan goes first, so that the reset's syncs and closes go through.
    fault_reset();
    dos_disk_reset();
    image_cache_forget_all();
    // Again, so that operations counted during the two calls above do not stay in the counts.
    fault_reset();
    clear_drives();
    fs::current_path(start_directory);
}

std::map<std::string, std::string> pc_state_snapshot() {
    std::map<std::string, std::string> s;
    s["console device"] = set_or_none(console_device());
    s["critical-error hook"] = set_or_none(reinterpret_cast<const void*>(crit_hook_installed()));
    s["dos version"] = std::to_string(dos_version_major());

    std::ostringstream far;
    far << "free " << far_free_size();
    // The free size is already written by now, so this trial block does not lower the figure. It
    // is given back at once, since a snapshot should leave the memory as it was.
    uint8_t* block = far_alloc(4096);
    far << (block != nullptr ? ", an allocation works" : ", allocations fail");
    far_free(block);
    s["far memory"] = far.str();

    std::string drives;
    for (char letter = 'A'; letter <= 'Z'; letter++) {
        const std::string var = std::string("DRIVE_") + letter;
        if (const char* v = std::getenv(var.c_str())) drives += var + "=" + v + " ";
    }
    s["drives"] = drives.empty() ? "none named" : drives;
    std::string records;
    // Kept apart from the environment's names above: a drive can be named there and still have no
    // record here. Drive 2 is listed as C:.
    for (int drive = 0; drive < 26; drive++)
        if (image_cache_find(drive) != nullptr) records += std::string(1, char('A' + drive)) + ": ";
    s["drives' disks"] = records.empty() ? "none worked out" : records;
    s["current directory"] = fs::current_path().string();
    s["open files"] = open_files();

    const FaultOp ops[] = {FaultOp::any, FaultOp::open, FaultOp::read, FaultOp::write,
                           FaultOp::sync, FaultOp::close};
    std::ostringstream faults;
    faults << "counted";
    // All the counts are written before the first fault_check, so nothing the checks do can change
    // the counts shown.
    for (FaultOp op : ops) faults << " " << fault_count(op);
    faults << "; failing:";
    for (FaultOp op : ops) faults << " " << fault_check(op);
    s["fault plan"] = faults.str();
    return s;
}
