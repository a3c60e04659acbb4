// A floppy swapped under TRELVOX.COM for another formatted alike: the FAT
// sector loaded reads the same on both, but the boot sector's serial number
// differs, and the save says so and writes nothing. The floppies are
// checked on the host afterwards with cmp.
#include "testing/dos/dos_fixture.h"
#include "testing/dos/golden_screens.h"
#include "testing/scenario_steps.h"

#include <cstring>

namespace {

class SwappedFloppyDos : public DosTest {
  protected:
    // A 1.44 MB FAT12 floppy labelled SAME with the given serial number, and
    // a copy of it to compare with afterwards.
    std::vector<uint8_t> floppy_with_serial(const std::string& path, uint32_t serial) {
        EXPECT_EQ(make_floppy(path, 1440, "SAME"), "");
        std::vector<uint8_t> img = file_bytes(path);
        EXPECT_GE(img.size(), 512u);
        if (img.size() < 512) return img;
        EXPECT_EQ(img[0x26], 0x29) << "mkfs.fat wrote no extended boot record";
        std::memcpy(&img[0x27], &serial, 4);
        write_host_file(path, std::string(img.begin(), img.end()));
        write_host_file(path + ".before", std::string(img.begin(), img.end()));
        return img;
    }
};

// B:'s FAT sector loaded, the floppy swapped for one with another serial
// number, a byte typed, w: "The disk changed since it was loaded", and
// neither floppy written.
TEST_F(SwappedFloppyDos, SaveAfterTheSwapIsRefused) {
    const std::string x = dir + "/x.img", y = dir + "/y.img";
    const std::vector<uint8_t> x_img = floppy_with_serial(x, 0x11111111);
    const std::vector<uint8_t> y_img = floppy_with_serial(y, 0x22222222);
    ASSERT_FALSE(HasFailure());
    const std::vector<uint8_t> fat(x_img.begin() + 512, x_img.begin() + 1024);
    ASSERT_TRUE(std::equal(fat.begin(), fat.end(), y_img.begin() + 512)) << "the FATs differ";
    make_c_drive({"TRELVOX.COM"}, {"@ECHO OFF", "TRELVOX B 1 512", "ECHO DONE-MARK"});
    ASSERT_FALSE(HasFatalFailure());
    boot(x);
    ASSERT_TRUE(machine->shows(golden_page(fat)));

    machine->change_floppy(1, y);
    type_over(*machine, "AB");
    machine->press('w');
    ASSERT_TRUE(machine->wait_for("The disk changed since it was loaded"));
    machine->press(' ');
    ASSERT_TRUE(machine->wait_gone("TRELVOX error"));
    quit_and_shut_down();

    EXPECT_EQ(cmp(x + ".before", x), "") << "the floppy loaded was written";
    EXPECT_EQ(cmp(y + ".before", y), "") << "the floppy put in was written";
}

} // namespace
