// Disk images for tests, made on the spot: every sector holds its own
// number, so what a transfer moved can be read off the bytes, and drive
// letters name the images through DRIVE_A ... DRIVE_Z. Shared by the tests of
// the disk stand-ins and of the program's disk commands.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

constexpr int sector_size_bytes = 512;
// The first 110 words of a sector carry its number; the rest of sector 0 is
// left free for a partition table.
constexpr int pattern_words = 110;

// Each 32-bit word of the sector holds number.
inline void fill_sector(uint8_t* sector, uint32_t number) {
    for (int i = 0; i < sector_size_bytes / 4; i++) std::memcpy(sector + 4 * i, &number, 4);
}

// The number a sector holds, or -1 when it holds no single number.
inline int64_t sector_number(const uint8_t* sector) {
    uint32_t first;
    std::memcpy(&first, sector, 4);
    for (int i = 1; i < pattern_words; i++)
        if (std::memcmp(sector + 4 * i, &first, 4) != 0) return -1;
    return first;
}

// DRIVE_<letter> for drive (0 = A:) set to value, or every one of them unset.
inline void set_drive(int drive, const std::string& value) {
    char var[] = "DRIVE_A";
    var[6] = static_cast<char>('A' + drive);
    setenv(var, value.c_str(), 1);
}

inline void clear_drives() {
    for (char letter = 'A'; letter <= 'Z'; letter++) {
        char var[] = "DRIVE_A";
        var[6] = letter;
        unsetenv(var);
    }
}

// An image file of `sectors` sectors; the first `filled` of them hold base +
// their number, the rest read as zeros without taking room.
inline std::string make_image_file(const std::string& path, uint32_t sectors, uint32_t base = 0,
                                   uint32_t filled = UINT32_MAX) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    uint8_t sector[sector_size_bytes];
    for (uint32_t s = 0; s < sectors && s < filled; s++) {
        fill_sector(sector, base + s);
        out.write(reinterpret_cast<const char*>(sector), sector_size_bytes);
    }
    out.close();
    std::filesystem::resize_file(path, uint64_t{sectors} * sector_size_bytes);
    return path;
}

inline void write_at(const std::string& path, uint64_t offset, const void* data, size_t n) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}

// Sectors first .. first + count - 1 hold base + their number.
inline void fill_sectors(const std::string& path, uint32_t first, uint32_t count,
                         uint32_t base = 0) {
    std::vector<uint8_t> data(size_t{count} * sector_size_bytes);
    for (uint32_t k = 0; k < count; k++)
        fill_sector(&data[size_t{k} * sector_size_bytes], base + first + k);
    write_at(path, uint64_t{first} * sector_size_bytes, data.data(), data.size());
}

// Primary partition n (1 to 4) in the master boot sector of the image.
inline void put_partition(const std::string& path, int n, uint8_t type, uint32_t first,
                          uint32_t count) {
    uint8_t entry[16] = {};
    entry[4] = type;
    std::memcpy(entry + 8, &first, 4);
    std::memcpy(entry + 12, &count, 4);
    write_at(path, 446 + 16 * uint64_t(n - 1), entry, 16);
    const uint8_t signature[2] = {0x55, 0xAA};
    write_at(path, 510, signature, 2);
}

// The whole file in one read: a byte-at-a-time stream is slow under the sanitizers.
inline std::vector<uint8_t> file_bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes.resize(static_cast<size_t>(std::max(0L, std::ftell(f))));
        std::rewind(f);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    return bytes;
}

// The number sector `sector` of the image holds: -1 for none, -2 past the end.
inline int64_t image_sector(const std::string& path, uint64_t sector) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(sector * sector_size_bytes));
    uint8_t data[sector_size_bytes];
    if (!in.read(reinterpret_cast<char*>(data), sector_size_bytes)) return -2;
    return sector_number(data);
}

// While it lives, a call that waits (a FIFO opened, a read with nothing to
// come) ends the test process after `seconds` with a message, instead of
// hanging the test run.
struct FailIfItWaits {
    explicit FailIfItWaits(unsigned seconds) {
        std::signal(SIGALRM, [](int) {
            const char message[] = "a call waited and did not return\n";
            [[maybe_unused]] ssize_t n = write(2, message, sizeof message - 1);
            _exit(1);
        });
        alarm(seconds);
    }
    ~FailIfItWaits() {
        alarm(0);
        std::signal(SIGALRM, SIG_DFL);
    }
    FailIfItWaits(const FailIfItWaits&) = delete;
    FailIfItWaits& operator=(const FailIfItWaits&) = delete;
};
