// Disk images for the program's tests, made on the spot in a directory of
// their own: every sector holds its own number, so what a transfer moved can
// be read off the bytes. Drive letters name them through DRIVE_A ... DRIVE_Z.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int sector_size_bytes = 512;
// The first 110 words of a sector carry its number; the rest of sector 0 is
// left free for a partition table.
constexpr int pattern_words = 110;

// Each 32-bit word of the sector holds number.
void fill_sector(uint8_t* sector, uint32_t number);
// The number a sector holds, or -1 when it holds no single number.
int64_t sector_number(const uint8_t* sector);

// DRIVE_<letter> for drive (0 = A:) set to value, or every one of them unset.
void set_drive(int drive, const std::string& value);
void clear_drives();

std::vector<uint8_t> file_bytes(const std::string& path);
// The number sector `sector` of the image holds: -1 for none, -2 past the end.
int64_t image_sector(const std::string& path, uint64_t sector);
void write_at(const std::string& path, uint64_t offset, const void* data, size_t n);
// Primary partition n (1 to 4) in the master boot sector of the image.
void put_partition(const std::string& path, int n, uint8_t type, uint32_t first, uint32_t count);

class ImageDir {
  public:
    ImageDir();
    ~ImageDir();
    ImageDir(const ImageDir&) = delete;
    ImageDir& operator=(const ImageDir&) = delete;

    std::string path_of(const std::string& name) const { return dir_ + "/" + name; }
    // An image of `sectors` sectors; the first `filled` of them hold base + their
    // number, the rest read as zeros without taking room.
    std::string make_image(const std::string& name, uint32_t sectors, uint32_t base = 0,
                           uint32_t filled = UINT32_MAX) const;

  private:
    std::string dir_;
};
