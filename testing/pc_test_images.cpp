// Disk images for tests (see pc_test_images.h).
#include "testing/pc_test_images.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

// Gives a test its own temporary directory for disk images, with the drives cleared at both ends
// of its life.
ImageDir::ImageDir() {
    char name[] = "/tmp/trelvox-disk-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("no temporary directory");
    dir_ = name;
    clear_drives();
}

ImageDir::~ImageDir() {
    // The drives go first, so none is left set to an image in a directory that is gone.
    clear_drives();
    std::filesystem::remove_all(dir_);
}

std::string ImageDir::make_image(const std::string& name, uint32_t sectors, uint32_t base,
                                 uint32_t filled) const {
    return make_image_file(path_of(name), sectors, base, filled);
}
