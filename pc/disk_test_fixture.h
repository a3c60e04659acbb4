// What the disk stand-in tests share: image files made on the spot, in which
// every sector holds its own number, and a critical-error handler that records
// each question and answers it from a script.
#pragma once
#include "pc/crit_hook.h"
#include "pc/dos_disk_reset.h"
#include "pc/dos_version.h"
#include "pc/fault.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// Sector s of a fixture image holds the 32-bit number base + s in each of its
// first 110 words (the rest of the sector is left for a partition table).
constexpr int pattern_words = 110;

inline void fill_sector(uint8_t* sector, uint32_t number) {
    for (int i = 0; i < 128; i++) std::memcpy(sector + 4 * i, &number, 4);
}

// The number a sector holds, or -1 when it holds no single number.
inline int64_t sector_number(const uint8_t* sector) {
    uint32_t first;
    std::memcpy(&first, sector, 4);
    for (int i = 1; i < pattern_words; i++)
        if (std::memcmp(sector + 4 * i, &first, 4) != 0) return -1;
    return first;
}

struct CritCall {
    uint16_t code;
    uint16_t device;
};

// One answer of the handler: Retry, or Abort with an error code. before runs
// first, as a user would put a disk in before pressing R.
struct CritAnswer {
    bool retry;
    int abort_code = 2;
    std::function<void()> before = nullptr;
};

class DiskFixture : public ::testing::Test {
protected:
    static inline std::vector<CritCall> calls;
    static inline std::deque<CritAnswer> script;
    std::string dir;

    void SetUp() override {
        char name[] = "/tmp/pcdisk-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        clear_drives();
        calls.clear();
        script.clear();
        fault_reset();
        crit_hook_install(&handler);
    }

    void TearDown() override {
        // Nothing stays open on an image of this case.
        fault_reset();
        dos_disk_reset();
        crit_hook_install(nullptr);
        clear_drives();
        dos_version_set(7);
        std::filesystem::remove_all(dir);
    }

    static int handler(uint16_t code, uint16_t device, void*) {
        calls.push_back({code, device});
        if (script.empty()) {
            ADD_FAILURE() << "unexpected critical error " << code;
            crit_hook_return_to_program(2);
            return 0;
        }
        CritAnswer answer = script.front();
        script.pop_front();
        if (answer.before) answer.before();
        if (answer.retry) return 1;
        crit_hook_return_to_program(answer.abort_code);
        return 0;
    }

    static void clear_drives() {
        for (char letter = 'A'; letter <= 'Z'; letter++) {
            char var[] = "DRIVE_A";
            var[6] = letter;
            unsetenv(var);
        }
    }

    static void set_drive(int drive, const std::string& value) {
        char var[] = "DRIVE_A";
        var[6] = static_cast<char>('A' + drive);
        setenv(var, value.c_str(), 1);
    }

    std::string path_of(const std::string& name) const { return dir + "/" + name; }

    // An image of sectors sectors, the first filled ones holding base + their number
    // (all of them by default); the rest read as zeros.
    std::string make_image(const std::string& name, uint32_t sectors, uint32_t base = 0,
                           uint32_t filled = UINT32_MAX) {
        const std::string path = path_of(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        uint8_t sector[512];
        for (uint32_t s = 0; s < sectors && s < filled; s++) {
            fill_sector(sector, base + s);
            out.write(reinterpret_cast<const char*>(sector), 512);
        }
        out.close();
        std::filesystem::resize_file(path, uint64_t{sectors} * 512);
        return path;
    }

    static void write_at(const std::string& path, uint64_t offset, const void* data, size_t n) {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>(offset));
        f.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
    }

    // Sectors first .. first + count - 1 hold base + their number.
    static void fill_sectors(const std::string& path, uint32_t first, uint32_t count,
                             uint32_t base = 0) {
        std::vector<uint8_t> data(size_t{count} * 512);
        for (uint32_t k = 0; k < count; k++) fill_sector(&data[size_t{k} * 512], base + first + k);
        write_at(path, uint64_t{first} * 512, data.data(), data.size());
    }

    // Primary partition n of the master boot sector of the image.
    static void put_partition(const std::string& path, int n, uint8_t type, uint32_t first,
                              uint32_t count) {
        uint8_t entry[16] = {};
        entry[4] = type;
        std::memcpy(entry + 8, &first, 4);
        std::memcpy(entry + 12, &count, 4);
        write_at(path, 446 + 16 * uint64_t(n - 1), entry, 16);
        const uint8_t signature[2] = {0x55, 0xAA};
        write_at(path, 510, signature, 2);
    }

    static std::vector<uint8_t> file_bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // The number image sector sector holds: -1 for none, -2 beyond the end.
    static int64_t file_sector(const std::string& path, uint64_t sector) {
        std::ifstream in(path, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(sector * 512));
        uint8_t data[512];
        if (!in.read(reinterpret_cast<char*>(data), 512)) return -2;
        return sector_number(data);
    }
};
