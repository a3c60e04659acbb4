// Disk images for the program's tests (see disk_images.h).
#include "testing/disk_images.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

void fill_sector(uint8_t* sector, uint32_t number) {
    for (int i = 0; i < sector_size_bytes / 4; i++) std::memcpy(sector + 4 * i, &number, 4);
}

// Gives -1 when the first pattern_words words differ. The wider return type keeps that apart from
// the number 0xFFFFFFFF; a sector of zeros reads as number 0.
int64_t sector_number(const uint8_t* sector) {
    uint32_t first;
    std::memcpy(&first, sector, 4);
    for (int i = 1; i < pattern_words; i++)
        if (std::memcmp(sector + 4 * i, &first, 4) != 0) return -1;
    return first;
}

void set_drive(int drive, const std::string& value) {
    char var[] = "DRIVE_A";
    // Drive 0 gives DRIVE_A, drive 2 DRIVE_C.
    var[6] = static_cast<char>('A' + drive);
    setenv(var, value.c_str(), 1);
}

void clear_drives() {
    for (char letter = 'A'; letter <= 'Z'; letter++) {
        char var[] = "DRIVE_A";
        var[6] = letter;
        unsetenv(var);
    }
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    // One read of the whole file: a byte-at-a-time stream is slow under the sanitizers.
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        // ftell gives -1 on failure, which counts here as an empty file.
        bytes.resize(static_cast<size_t>(std::max(0L, std::ftell(f))));
        std::rewind(f);
        // Cuts the buffer to what was really read; a file that cannot be opened also yields no
        // bytes.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    return bytes;
}

int64_t image_sector(const std::string& path, uint64_t sector) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(sector * sector_size_bytes));
    uint8_t data[sector_size_bytes];
    // -2 means the sector could not be read whole, for example past the end of the image, as
    // against -1 for mixed contents.
    if (!in.read(reinterpret_cast<char*>(data), sector_size_bytes)) return -2;
    return sector_number(data);
}

void write_at(const std::string& path, uint64_t offset, const void* data, size_t n) {
    // Opening for both reading and writing keeps the other bytes of the file, which must already
    // exist.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}

// Replaces the whole 16-byte entry, leaving its other fields zero; n counts from 1, so entry 2
// goes to 446 + 16 = 462.
void put_partition(const std::string& path, int n, uint8_t type, uint32_t first, uint32_t count) {
    uint8_t entry[16] = {};
    entry[4] = type;
    std::memcpy(entry + 8, &first, 4);
    std::memcpy(entry + 12, &count, 4);
    write_at(path, 446 + 16 * uint64_t(n - 1), entry, 16);
    const uint8_t signature[2] = {0x55, 0xAA};
    write_at(path, 510, signature, 2);
}

ImageDir::ImageDir() {
    char name[] = "/tmp/trelvox-disk-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("no temporary directory");
    dir_ = name;
    // DRIVE_ variables inherited from the environment or an earlier test must not reach this one.
    clear_drives();
}

ImageDir::~ImageDir() {
    clear_drives();
    std::filesystem::remove_all(dir_);
}

std::string ImageDir::make_image(const std::string& name, uint32_t sectors, uint32_t base,
                                 uint32_t filled) const {
    const std::string path = path_of(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    uint8_t sector[sector_size_bytes];
    // With base 100 and filled 10, sectors 0 to 9 hold 100 to 109.
    for (uint32_t s = 0; s < sectors && s < filled; s++) {
        fill_sector(sector, base + s);
        out.write(reinterpret_cast<const char*>(sector), sector_size_bytes);
    }
    // Closing flushes the buffered sectors, so that the resize works on the complete file and no
    // late write follows it.
    out.close();
    // Extends the file with zeros from the last filled sector to the full size.
    std::filesystem::resize_file(path, uint64_t{sectors} * sector_size_bytes);
    return path;
}
