// The drive table over the environment and the file system: which kind of
// drive each value names, with the path and partition the disk services get.
#include "pc/linux/drive_map.h"

#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

TEST(DriveMap, EachValueNamesItsKindOfDrive) {
    const TempDir dir("trelvox-drive-map");
    std::ofstream(dir.path_of("hd.img")) << "x";
    std::ofstream(dir.path_of("odd@name.img")) << "x";
    const std::string img = dir.path_of("hd.img"), none = dir.path_of("gone.img");
    struct Case {
        int drive;
        const char* var; // the variable set, or nullptr to leave it unset
        std::string value;
        DriveKind kind;
        std::string path;
        int partition;
    } cases[] = {
        {2, "DRIVE_C", img, DriveKind::image, img, 0},
        {2, "DRIVE_C", img + "@1", DriveKind::image, img, 1},
        {2, "DRIVE_C", img + "@4", DriveKind::image, img, 4},
        // @0 and @5 are part of the name, which then names nothing.
        {2, "DRIVE_C", img + "@0", DriveKind::missing, img + "@0", 0},
        {2, "DRIVE_C", img + "@5", DriveKind::missing, img + "@5", 0},
        {2, "DRIVE_C", dir.path_of("odd@name.img"), DriveKind::image, dir.path_of("odd@name.img"), 0},
        {2, "DRIVE_C", none, DriveKind::missing, none, 0},
        {2, "DRIVE_C", dir.path, DriveKind::directory, dir.path, 0},
        // A directory has no partitions.
        {2, "DRIVE_C", dir.path + "@1", DriveKind::none, dir.path, 1},
        // Unset or empty: A: and B: are the floppy drives, C: is no drive.
        {2, nullptr, "", DriveKind::none, "", 0},
        {2, "DRIVE_C", "", DriveKind::none, "", 0},
        {0, "DRIVE_A", "", DriveKind::none, "/dev/fd0", 0},
        {1, nullptr, "", DriveKind::none, "/dev/fd1", 0},
        {26, nullptr, "", DriveKind::none, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.drive) + " " + (c.var != nullptr ? c.value : "(unset)"));
        for (const char* v : {"DRIVE_A", "DRIVE_B", "DRIVE_C"}) unsetenv(v);
        if (c.var != nullptr) setenv(c.var, c.value.c_str(), 1);
        const DriveMap m = drive_map(c.drive);
        // The floppy drives' devices may or may not exist on this machine.
        if (c.path.starts_with("/dev/fd")) {
            EXPECT_EQ(m.path, c.path);
            EXPECT_NE(m.kind, DriveKind::directory);
            continue;
        }
        EXPECT_EQ(m.kind, c.kind);
        if (c.kind != DriveKind::none || c.partition != 0) {
            EXPECT_EQ(m.path, c.path);
        }
        EXPECT_EQ(m.partition, c.partition);
    }
    for (const char* v : {"DRIVE_A", "DRIVE_B", "DRIVE_C"}) unsetenv(v);
}

} // namespace
