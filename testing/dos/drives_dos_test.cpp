// TRELVOX.COM and ROOTSORT.COM under FreeDOS on the drives a DOS user has: a
// floppy that DOS has not read since it booted, a floppy changed between two
// commands, and a FAT32 hard disk, which INT 25h and 26h refuse under DOS
// 7.10. The images are checked on the host afterwards with cmp and fsck.fat.
#include "testing/dos/dos_fixture.h"
#include "testing/dos/golden_screens.h"
#include "testing/golden_screen.h"

#include "testing/find_tool.h"
#include "testing/scenario_steps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

class DrivesDos : public DosTest {
  protected:
    // w, and the save ends without "Error writing disk".
    void save_without_error() {
        machine->press('w');
        // The keys are taken in turn: once the status screen of the next one
        // shows, the save is over, and no error box took that key.
        machine->press('h');
        ASSERT_TRUE(machine->wait_for("Press H for more help")) << machine->text();
        EXPECT_EQ(machine->text().find("Error writing disk"), std::string::npos) << machine->text();
        machine->press(K_ESC);
        ASSERT_TRUE(machine->wait_gone("Press H for more help"));
    }
    // A floppy of the given size whose logical sectors 40 on hold `count`
    // bytes of the pattern that starts at `seed`.
    std::vector<uint8_t> floppy_with_data(const std::string& path, uint32_t kilobytes, uint8_t seed,
                                          size_t count) {
        EXPECT_EQ(make_floppy(path, kilobytes, "DATA"), "");
        std::vector<uint8_t> img = file_bytes(path);
        for (size_t i = 0; i < count; i++) img[40 * 512 + i] = static_cast<uint8_t>(seed + i * 13);
        write_host_file(path, std::string(img.begin(), img.end()));
        return img;
    }
};

// A floppy put in B: before boot, which DOS never reads before TRELVOX
// does: the first transfer of the load finds it.
TEST_F(DrivesDos, FirstLoadOfAFloppyDosHasNotRead) {
    const std::string floppy = dir + "/b.img";
    const std::vector<uint8_t> img = floppy_with_data(floppy, 1440, 9, 1000);
    make_c_drive({"TRELVOX.COM"}, {"@ECHO OFF", "TRELVOX B 40 1000", "ECHO DONE-MARK"});
    ASSERT_FALSE(HasFatalFailure());
    boot(floppy);
    ASSERT_TRUE(machine->shows(golden_page({img.begin() + 40 * 512, img.begin() + 40 * 512 + 1000})));
    quit_and_shut_down();
}

// The save as the first transfer to such a floppy: the range set with n and
// written with w, without a load before it.
TEST_F(DrivesDos, FirstSaveToAFloppyDosHasNotRead) {
    const std::string floppy = dir + "/b.img";
    const std::vector<uint8_t> before = floppy_with_data(floppy, 1440, 9, 1000);
    make_c_drive({"TRELVOX.COM"}, {"@ECHO OFF", "TRELVOX", "ECHO DONE-MARK"});
    ASSERT_FALSE(HasFatalFailure());
    boot(floppy);
    ASSERT_TRUE(machine->wait_for("T R E L V O X"));
    machine->press(' ');
    ASSERT_TRUE(machine->wait_gone("T R E L V O X"));
    machine->press('n');
    ASSERT_TRUE(machine->wait_for("Enter drive (A-Z)"));
    machine->press('b');
    machine->type("40");
    machine->press(K_ENTER);
    machine->type("512");
    machine->press(K_ENTER);
    ASSERT_TRUE(machine->wait_gone("Enter disk space"));
    type_over(*machine, "SAVED");
    ASSERT_NO_FATAL_FAILURE(save_without_error());
    quit_and_shut_down();

    // Sector 40 holds the buffer's 512 bytes, SAVED first; the rest of the
    // floppy is as it was.
    const std::vector<uint8_t> after = file_bytes(floppy);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(std::string(after.begin() + 40 * 512, after.begin() + 40 * 512 + 5), "SAVED");
    for (size_t i = 0; i < after.size(); i++) {
        if (i >= 40 * 512 && i < 41 * 512) continue;
        ASSERT_EQ(after[i], before[i]) << "byte " << i << " of the floppy";
    }
}

// B: loaded, then its floppy swapped for a 720 KB one, whose logical sector
// 40 lies on another track: the next load reads the new floppy's sectors,
// and the save goes to the new floppy too.
TEST_F(DrivesDos, FloppyChangedBetweenTwoLoadsIsReadAfresh) {
    const std::string first = dir + "/b1.img", second = dir + "/b2.img";
    const std::vector<uint8_t> first_img = floppy_with_data(first, 1440, 9, 1000);
    const std::vector<uint8_t> second_img = floppy_with_data(second, 720, 200, 1000);
    make_c_drive({"TRELVOX.COM"}, {"@ECHO OFF", "TRELVOX B 40 1000", "ECHO DONE-MARK"});
    ASSERT_FALSE(HasFatalFailure());
    boot(first);
    ASSERT_TRUE(machine->shows(golden_page({first_img.begin() + 40 * 512, first_img.begin() + 40 * 512 + 1000})));

    machine->change_floppy(1, second);
    machine->press('l');
    std::vector<uint8_t> want(second_img.begin() + 40 * 512, second_img.begin() + 40 * 512 + 1000);
    ASSERT_TRUE(machine->shows(golden_page(want)));
    type_over(*machine, "AB");
    ASSERT_NO_FATAL_FAILURE(save_the_range(*machine));
    quit_and_shut_down();

    std::vector<uint8_t> second_want = second_img;
    second_want[40 * 512] = 'A';
    second_want[40 * 512 + 1] = 'B';
    write_host_file(dir + "/b2.want", std::string(second_want.begin(), second_want.end()));
    write_host_file(dir + "/b1.want", std::string(first_img.begin(), first_img.end()));
    EXPECT_EQ(cmp(dir + "/b2.want", second), "");
    EXPECT_EQ(cmp(dir + "/b1.want", first), "") << "the first floppy was written";
}

// A machine that booted from a 720 KB FreeDOS floppy (the FreeDOS floppy's
// boot code and files on a 720 KB volume), so DOS holds A:'s parameters of
// that layout; a 1.44 MB floppy is put in A: while the batch file waits.
// ROOTSORT reads the new floppy with its own layout, its last sector 2879
// among them, and sorts it.
TEST_F(DrivesDos, RootsortReadsTheLayoutOfAFloppyChangedInA) {
    const std::string freedos = freedos_image_path(), boot720 = dir + "/freedos720.img";
    ASSERT_EQ(make_floppy(boot720, 720, "FREEDOS"), "");
    {
        std::vector<uint8_t> img = file_bytes(boot720);
        const std::vector<uint8_t> fd = file_bytes(freedos);
        ASSERT_GE(fd.size(), 512u);
        std::copy(fd.begin() + 0x3E, fd.begin() + 512, img.begin() + 0x3E);
        write_host_file(boot720, std::string(img.begin(), img.end()));
    }
    for (const char* file : {"KERNEL.SYS", "COMMAND.COM", "CONFIG.SYS"}) {
        ASSERT_EQ(mtools("mcopy", freedos, std::string("::") + file + " '" + dir + "/" + file + "'"), 0);
        ASSERT_EQ(put_file(boot720, dir + "/" + file, std::string("::") + file), "");
    }
    // The machine boots a copy of the floppy this names.
    setenv("TRELVOX_FREEDOS_IMAGE", boot720.c_str(), 1);

    const std::string floppy = dir + "/a.img";
    ASSERT_EQ(make_floppy(floppy, 1440, "SORTME"), "");
    for (const char* name : {"ZULU.TXT", "ALPHA.TXT", "MIKE.TXT"}) {
        write_host_file(dir + "/host.txt", name);
        ASSERT_EQ(put_file(floppy, dir + "/host.txt", std::string("::") + name), "");
    }
    make_c_drive({"ROOTSORT.COM"}, {"@ECHO OFF", "ECHO SWAP-FLOPPY", "PAUSE", "ROOTSORT",
                                    "IF ERRORLEVEL 255 ECHO STATUS=255", "IF NOT ERRORLEVEL 1 ECHO STATUS=0",
                                    "ECHO ROOTSORT-DONE"});
    ASSERT_FALSE(HasFatalFailure());
    boot();
    unsetenv("TRELVOX_FREEDOS_IMAGE");
    ASSERT_TRUE(machine->wait_for("SWAP-FLOPPY"));
    machine->change_floppy(0, floppy);
    machine->press(' ');
    ASSERT_TRUE(machine->wait_for("ROOTSORT-DONE"));
    EXPECT_NE(machine->screen_text().find("STATUS=0"), std::string::npos) << machine->screen_text();
    shut_down();

    std::string listing;
    ASSERT_EQ(mtools("mdir", floppy, "-b ::", &listing), 0);
    EXPECT_EQ(listing, "::/ALPHA.TXT\n::/MIKE.TXT\n::/ZULU.TXT\n");
    std::string report;
    EXPECT_EQ(check_fat(floppy, 0, &report), 0) << report;
}

// C: is a FAT32 partition (type 0Ch) at sector 2048 of a disk of whole
// 16-head, 63-sector cylinders, of about 33 MB with one sector a cluster:
// enough clusters for FAT32. Its boot sector is loaded, bytes typed into
// reserved sector 3, which nothing uses, and saved: only those bytes change
// and the volume stays sound.
TEST_F(DrivesDos, Fat32DriveIsLoadedAndSaved) {
    constexpr uint32_t start = 2048, cylinder = 16 * 63;
    constexpr uint32_t total = (start + 33 * 2048 + cylinder - 1) / cylinder * cylinder;
    {
        uint8_t mbr[512] = {};
        uint8_t* entry = mbr + 446;
        entry[0] = 0x80;
        // The first and last sectors as cylinder, head and sector too, in
        // the geometry QEMU reads back from them.
        const auto chs = [](uint8_t* p, uint32_t lba) {
            const uint32_t c = lba / cylinder, h = lba / 63 % 16, s = lba % 63 + 1;
            p[0] = static_cast<uint8_t>(h);
            p[1] = static_cast<uint8_t>(s | (c >> 8 & 3) << 6);
            p[2] = static_cast<uint8_t>(c);
        };
        chs(entry + 1, start);
        entry[4] = 0x0C;
        chs(entry + 5, total - 1);
        for (int i = 0; i < 4; i++) {
            entry[8 + i] = static_cast<uint8_t>(start >> (8 * i));
            entry[12 + i] = static_cast<uint8_t>((total - start) >> (8 * i));
        }
        mbr[510] = 0x55;
        mbr[511] = 0xAA;
        write_host_file(hard_disk, std::string(reinterpret_cast<char*>(mbr), sizeof mbr));
    }
    ASSERT_EQ(truncate(hard_disk.c_str(), off_t{total} * 512), 0);
    std::string out;
    ASSERT_EQ(run_command(find_tool("mkfs.fat") + " -F 32 -s 1 -n FAT32DISK --offset " +
                              std::to_string(start) + " -h " + std::to_string(start) + " '" +
                              hard_disk + "' " + std::to_string((total - start) / 2),
                          &out),
              0)
        << out;
    ASSERT_EQ(out.find("WARNING"), std::string::npos) << out;
    const std::string image = hard_disk + "@@" + std::to_string(uint64_t{start} * 512);
    ASSERT_EQ(put_file(image, dos_program("TRELVOX.COM"), "::TRELVOX.COM"), "");
    write_host_file(dir + "/RUN.BAT", "@ECHO OFF\r\nTRELVOX C 0 2048\r\nECHO DONE-MARK\r\n");
    ASSERT_EQ(put_file(image, dir + "/RUN.BAT", "::RUN.BAT"), "");
    const std::vector<uint8_t> before = file_bytes(hard_disk);
    ASSERT_EQ(before[start * 512 + 0x52], 'F') << "FAT32 in the boot sector";

    boot();
    const auto volume = before.begin() + start * 512;
    ASSERT_TRUE(machine->shows(golden_page({volume, volume + 2048})));
    // Byte 1600, row 20 of the page, is in sector 3.
    for (int i = 0; i < 20; i++) machine->press(K_DOWN);
    type_over(*machine, "FAT32");
    ASSERT_NO_FATAL_FAILURE(save_without_error());
    quit_and_shut_down();

    std::vector<uint8_t> want = before;
    std::memcpy(want.data() + start * 512 + 1600, "FAT32", 5);
    write_host_file(dir + "/c.want", std::string(want.begin(), want.end()));
    EXPECT_EQ(cmp(dir + "/c.want", hard_disk), "");
    std::string report;
    EXPECT_EQ(check_fat(hard_disk, uint64_t{start} * 512, &report), 0) << report;
}

} // namespace
