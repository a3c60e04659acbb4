// What rootsort's tests share: floppy images built in memory, directory
// entries by name, temporary files, a way to run the real binary, and the
// pass in-process with what it says caught. Faults come from the plan of
// pc/linux/fault.h, in-process.
#pragma once
#include "floppy_image.h"
#include "root_dir.h"
#include "rootsort_pass.h"
#include "pc/linux/fault.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace test_floppy {

using Entry = std::array<uint8_t, dir_entry_size>;
using Bytes = std::vector<uint8_t>;

constexpr int64_t floppy_1440k = 2880 * sector_size;
constexpr int64_t root_offset = root_first_sector * sector_size;

// An entry with an 8.3 name written as 11 bytes ("A       TXT"), an
// attribute, and every later byte set to `fill`.
inline Entry entry(const char* name11, uint8_t attr = 0x20, uint8_t fill = 0) {
    Entry e;
    e.fill(fill);
    for (int i = 0; i < 11; ++i) e[static_cast<size_t>(i)] = static_cast<uint8_t>(name11[i]);
    e[11] = attr;
    return e;
}

// A BIOS parameter block of the given geometry, in a boot sector.
inline void put_bpb(uint8_t* boot, uint16_t per_sector, uint16_t reserved, uint8_t fats,
                    uint16_t root_count, uint16_t total, uint16_t per_fat) {
    auto le16 = [&](int at, uint16_t v) {
        boot[at] = static_cast<uint8_t>(v);
        boot[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    boot[0] = 0xEB, boot[1] = 0x3C, boot[2] = 0x90;
    std::memcpy(boot + 3, "MSDOS5.0", 8);
    le16(11, per_sector);
    boot[13] = 1;
    le16(14, reserved);
    boot[16] = fats;
    le16(17, root_count);
    le16(19, total);
    boot[21] = 0xF0;
    le16(22, per_fat);
    le16(24, 18);
    le16(26, 2);
    boot[510] = 0x55, boot[511] = 0xAA;
}

// Primary partition n (1 to 4) in the MBR at the start of img: FAT12, from
// sector first on, count sectors long.
inline void put_partition(uint8_t* img, int n, uint32_t first, uint32_t count) {
    uint8_t* slot = img + 446 + 16 * (n - 1);
    slot[4] = 0x01;
    for (int i = 0; i < 4; ++i) {
        slot[8 + i] = static_cast<uint8_t>(first >> (8 * i));
        slot[12 + i] = static_cast<uint8_t>(count >> (8 * i));
    }
    img[510] = 0x55, img[511] = 0xAA;
}

// A 1.44 MB image: a boot sector with the standard BPB, both FATs started,
// a root directory holding `entries` from the first slot on, and a marker
// byte in every other sector so that a stray write shows.
inline Bytes floppy_image(const std::vector<Entry>& entries) {
    Bytes img(static_cast<size_t>(floppy_1440k), 0);
    put_bpb(img.data(), 512, 1, 2, 224, 2880, 9);
    for (int fat : {1, 10}) {
        uint8_t* f = img.data() + fat * sector_size;
        f[0] = 0xF0, f[1] = 0xFF, f[2] = 0xFF;
    }
    for (int s = 33; s < 2880; ++s) img[static_cast<size_t>(s) * sector_size] = static_cast<uint8_t>(s);
    for (size_t i = 0; i < entries.size() && i < root_entries; ++i)
        std::memcpy(img.data() + root_offset + i * dir_entry_size, entries[i].data(), dir_entry_size);
    return img;
}

inline Entry entry_at(const Bytes& img, int index, int64_t volume_offset = 0) {
    Entry e;
    std::memcpy(e.data(), img.data() + volume_offset + root_offset + index * dir_entry_size,
                dir_entry_size);
    return e;
}

inline void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return Bytes();
    Bytes bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The image's operations under the fault plan of pc/linux/fault.h.
inline const ImageFaults plan_faults{fault_check, fault_check_write};

// Mount tables of a test's own under `root`: no mounts, no block devices.
inline MountTables empty_tables(const std::string& root) {
    std::filesystem::create_directories(root + "/proc/self");
    std::filesystem::create_directories(root + "/sys/block");
    write_file(root + "/proc/self/mountinfo", Bytes());
    MountTables tables;
    tables.proc_dir = root + "/proc";
    tables.sys_dir = root + "/sys";
    return tables;
}

// A fresh directory of its own for one test, which the test removes.
inline std::string temp_dir() { return make_temp_dir("rootsort"); }

// One removed again when the test ends, failed or not.
struct ScratchDir : TempDir {
    ScratchDir() : TempDir("rootsort") {}
};

struct RunOutcome {
    int status = -1;    // exit status, or -1 when it did not exit normally
    std::string output; // all it wrote to stdout and stderr
};

// Runs the rootsort binary with DRIVE_A (unset when null) and the arguments
// given, under bash's limits `ulimits` ("-n 5", "-f 12" in KB) when there are any.
inline RunOutcome run_rootsort(const char* drive_a, const std::string& out_file,
                               const std::vector<std::string>& args = {},
                               const std::string& ulimits = "") {
    RunOutcome run;
    pid_t pid = fork();
    if (pid == 0) {
        drive_a != nullptr ? setenv("DRIVE_A", drive_a, 1) : unsetenv("DRIVE_A");
        if (freopen(out_file.c_str(), "w", stdout) == nullptr) _exit(127);
        if (dup2(fileno(stdout), 2) < 0) _exit(127);
        std::vector<char*> argv;
        std::string script = "ulimit " + ulimits + " && exec \"$0\" \"$@\"";
        if (!ulimits.empty()) {
            argv = {const_cast<char*>("/bin/bash"), const_cast<char*>("-c"), script.data()};
        }
        argv.push_back(const_cast<char*>(ROOTSORT_BINARY));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int ws = 0;
    if (pid < 0 || waitpid(pid, &ws, 0) != pid) return run;
    if (WIFEXITED(ws)) run.status = WEXITSTATUS(ws);
    Bytes out = read_file(out_file);
    run.output.assign(out.begin(), out.end());
    return run;
}

// The pass in-process, with all it writes to stdout and stderr.
inline RunOutcome run_pass_caught(FloppyDisk setup) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RunOutcome run;
    run.status = rootsort_pass(setup);
    run.output = testing::internal::GetCapturedStdout();
    run.output += testing::internal::GetCapturedStderr();
    return run;
}

} // namespace test_floppy
