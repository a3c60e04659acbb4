// A directory of its own for the disk images of the program's tests (the
// images themselves are those of testing/pc_test_images.h).
#pragma once
#include "testing/pc_test_images.h"

#include <cstdint>
#include <string>
#include <vector>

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
