// TRELVOX.COM under FreeDOS: the screen read from video memory against the
// Linux tests' golden screens where the picture is the same, and against
// the pages the rooms draw on the headless device over the test's own data;
// keys pressed through the QEMU monitor, and the disks checked on the host
// afterwards.
#include "testing/dos/dos_fixture.h"
#include "testing/dos/golden_screens.h"
#include "testing/golden_screen.h"
#include "testing/scenario_steps.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

namespace {

// Where two 40-column screens (2000 bytes) differ, cell by cell, for a
// failure message; whole 80-column screens go through same_screen.
std::string cells_diff(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    std::ostringstream out;
    int shown = 0;
    for (size_t i = 0; i + 1 < got.size() && i + 1 < want.size() && shown < 8; i += 2) {
        if (got[i] == want[i] && got[i + 1] == want[i + 1]) continue;
        out << "cell " << i / 2 % 80 << "," << i / 160 << ": " << int(got[i]) << "/0x" << std::hex
            << int(got[i + 1]) << " instead of " << std::dec << int(want[i]) << "/0x" << std::hex
            << int(want[i + 1]) << std::dec << "\n";
        shown++;
    }
    return out.str();
}

uint8_t ch(const std::vector<uint8_t>& cells, int col, int row) { return cells[(row * 80 + col) * 2]; }
uint8_t attr(const std::vector<uint8_t>& cells, int col, int row) { return cells[(row * 80 + col) * 2 + 1]; }

std::string text_at(const std::vector<uint8_t>& cells, int col, int row, int length) {
    std::string s;
    for (int i = 0; i < length; i++) s += static_cast<char>(ch(cells, col + i, row));
    return s;
}

class TrelvoxDos : public DosTest {
  protected:
    // C: with TRELVOX.COM and RUN.BAT, booted with floppy_b in B:.
    void start(const std::vector<std::string>& run, const std::string& floppy_b = "") {
        make_c_drive({"TRELVOX.COM"}, run);
        if (HasFatalFailure()) return;
        boot(floppy_b);
    }
};

// Started in the 40-column colour mode (MODE40.COM's cells): the splash in
// 80 columns, the 40-column mode back when it closes, the same switch for
// the quit question, and the 40-column screen given back at the end.
TEST_F(TrelvoxDos, FortyColumnScreenIsWidenedForWindowsAndGivenBack) {
    make_c_drive({"TRELVOX.COM", "MODE40.COM"},
                 {"@ECHO OFF", "MODE40", "PAUSE > NUL", "TRELVOX", "PAUSE > NUL", "ECHO DONE-MARK"});
    ASSERT_FALSE(HasFatalFailure());
    boot();
    const auto mode = [&] { return machine->memory(0x449, 1).at(0); };
    const auto narrow = [](const std::vector<uint8_t>& cells) {
        return std::vector<uint8_t>(cells.begin(), cells.begin() + 2000);
    };
    ASSERT_TRUE(machine->wait_for("MODE40"));
    const std::vector<uint8_t> before = narrow(machine->settled_cells());
    const auto cursor_before = machine->cursor();
    ASSERT_EQ(mode(), 1);
    ASSERT_EQ(text_at(before, 0, 0, 6), "MODE40");
    ASSERT_EQ(before[1999], 0x4F); // the last cell of the 40 x 25 screen
    machine->press(' ');

    ASSERT_TRUE(machine->wait_for("T R E L V O X"));
    EXPECT_TRUE(matches_golden("splash", machine->settled_cells().data()));
    EXPECT_EQ(mode(), 3);

    // The splash closed over the cleared screen: 40 columns of blanks.
    machine->press(' ');
    ASSERT_TRUE(machine->wait_gone("T R E L V O X"));
    const std::vector<uint8_t> cleared = narrow(machine->settled_cells());
    EXPECT_EQ(mode(), 1);
    std::vector<uint8_t> blanks(2000);
    for (size_t i = 0; i < blanks.size(); i += 2) blanks[i] = ' ', blanks[i + 1] = 0x07;
    EXPECT_TRUE(cleared == blanks) << cells_diff(cleared, blanks);

    machine->press('q');
    ASSERT_TRUE(machine->wait_for("Are you sure you want to quit"));
    // The window is drawn into video memory, then the mode is set.
    machine->settled_cells();
    EXPECT_EQ(mode(), 3);
    machine->press('y');
    ASSERT_TRUE(machine->wait_gone("Are you sure you want to quit"));
    const std::vector<uint8_t> after = narrow(machine->settled_cells());
    EXPECT_EQ(mode(), 1);
    EXPECT_TRUE(after == before) << cells_diff(after, before);
    EXPECT_EQ(machine->cursor(), cursor_before);
    machine->press(' ');
    EXPECT_TRUE(machine->wait_for("DONE-MARK"));
    shut_down();
}

// The error box's beep on the speaker: PIT channel 2's gate and the speaker
// data bit (bits 0 and 1 of port 61h) on for half a second by the clock once
// the box is up, and off again while it waits for its key. The host looks at
// the port through the monitor; a look sees the port as it was somewhere
// between the command's sending and its answer, so the beep's length lies
// between the shortest and the longest span those times allow. The guest's
// clock is the host's, so the beep must last 500 ms within one BIOS tick
// (54.9 ms), however slow the host makes the guest's instructions.
TEST_F(TrelvoxDos, ErrorBoxBeepsThroughPort61) {
    start({"@ECHO OFF", "TRELVOX", "ECHO DONE-MARK"});
    const auto port61 = [&] {
        const std::string out = machine->monitor("i /b 0x61");
        const size_t at = out.rfind("= 0x");
        return at == std::string::npos ? -1 : std::stoi(out.substr(at + 4, 2), nullptr, 16);
    };
    ASSERT_TRUE(machine->wait_for("T R E L V O X"));
    machine->press(' ');
    ASSERT_TRUE(machine->wait_gone("T R E L V O X"));

    // A byte stamped past the end of the empty buffer: the error box. The
    // first look, before the key, sees the speaker off.
    struct Look {
        double sent, answered; // ms since the first look
        bool on;
    };
    std::vector<Look> looks;
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    ASSERT_EQ(port61() & 3, 0);
    looks.push_back({0, since(), false});
    // Space straight through the monitor, without press's wait for the
    // BIOS's keyboard buffer: the looks start as the key goes in.
    machine->monitor("sendkey spc");
    // A look about every millisecond; back to back, they would keep the
    // emulator's devices from the guest.
    while (since() < 3000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double sent = since();
        const int v = port61();
        ASSERT_GE(v, 0);
        looks.push_back({sent, since(), (v & 3) == 3});
    }
    size_t first = 0, last = 0;
    while (first < looks.size() && !looks[first].on) first++;
    ASSERT_LT(first, looks.size()) << "the speaker never sounded";
    last = first;
    while (last + 1 < looks.size() && looks[last + 1].on) last++;
    ASSERT_LT(last + 1, looks.size()) << "the speaker was still on";
    EXPECT_EQ(std::count_if(looks.begin() + static_cast<long>(last + 1), looks.end(),
                            [](const Look& l) { return l.on; }),
              0)
        << "a second beep";
    // On after looks[first - 1] was sent and by the answer to looks[first];
    // off after looks[last] was sent and by the answer to looks[last + 1].
    const double shortest = looks[last].sent - looks[first].answered;
    const double longest = looks[last + 1].answered - looks[first - 1].sent;
    double step = 0;
    for (const Look& l : looks) step = std::max(step, l.answered - l.sent);
    const double tick = 65536 * 1000.0 / 1193182;
    EXPECT_LE(shortest, 500 + tick) << "between " << shortest << " and " << longest << " ms";
    EXPECT_GE(longest, 500 - tick) << "between " << shortest << " and " << longest << " ms";
    std::printf("beep between %.1f and %.1f ms; %zu looks, the slowest %.1f ms\n", shortest, longest,
                looks.size(), step);
    EXPECT_TRUE(machine->wait_for("Cannot increase file size with TRELVOX"));
    EXPECT_TRUE(matches_golden("error_box", machine->settled_cells().data()));
    EXPECT_EQ(port61() & 3, 0);
    machine->press(' ');
    ASSERT_TRUE(machine->wait_gone("Cannot increase file size"));
    EXPECT_EQ(port61() & 3, 0);
    quit_and_shut_down();
}

// With VERSION=3.31 in CONFIG.SYS FreeDOS reports DOS 3.31 (VER /R shows
// it): the program takes the classic form of INT 25h and 26h, whose first
// sector is a 16-bit number. A sector past 65535 of C: (40 MB) is then out
// of its reach, and the floppy page's load, edits and save go through it.
TEST_F(TrelvoxDos, ClassicFormUnderDosThree) {
    const std::string floppy = dir + "/b.img";
    const std::vector<uint8_t> sectors = floppy_page_sectors();
    ASSERT_EQ(make_floppy_holding(floppy, sectors, floppy_page_sector), "");
    const std::vector<uint8_t> before = file_bytes(floppy);
    setup.config = {"VERSION=3.31"};
    hard_disk_megabytes = 40;
    start({"@ECHO OFF", "VER /R", "PAUSE > NUL", "TRELVOX C 70000 512",
           std::string("TRELVOX ") + floppy_page_args, "ECHO DONE-MARK"},
          floppy);
    ASSERT_TRUE(machine->wait_for("DOS version 3.31"));
    machine->press(' ');
    ASSERT_TRUE(machine->wait_for("Error reading disk"));
    machine->press(' ');
    ASSERT_TRUE(machine->wait_gone("Error reading disk"));
    quit_program();
    edit_and_save_the_floppy_page(*machine, golden_page({sectors.begin(), sectors.begin() + 1000}));
    ASSERT_FALSE(HasFatalFailure());
    quit_and_shut_down();
    expect_the_floppy_page_edits_saved(before, file_bytes(floppy));
}

// The search goes through the buffer a 64 KB window at a time: a string that
// starts 65,518 bytes in runs over the end of the first window. The
// status screen then gives the cursor's position, right after the string.
TEST_F(TrelvoxDos, SearchFindsAStringAcrossTheEndOfAWindow) {
    const std::string floppy = dir + "/b.img";
    ASSERT_EQ(make_floppy(floppy, 1440, "DATA"), "");
    std::vector<uint8_t> img = file_bytes(floppy);
    std::memcpy(img.data() + 33 * 512 + 65518, "NEEDLE", 6);
    write_host_file(floppy, std::string(img.begin(), img.end()));
    const std::vector<uint8_t> range(img.begin() + 33 * 512, img.begin() + 33 * 512 + 200000);
    start({"@ECHO OFF", "TRELVOX B 33 200000", "ECHO DONE-MARK"}, floppy);
    ASSERT_TRUE(machine->shows(golden_page(range)));
    machine->press('f');
    ASSERT_TRUE(machine->wait_for("Enter string to find"));
    machine->type("NEEDLE");
    machine->press(K_ENTER);
    ASSERT_TRUE(machine->wait_gone("Enter string to find"));
    machine->press('h');
    ASSERT_TRUE(machine->wait_for("Data position  : 65524 "));
    machine->press(K_ESC);
    quit_and_shut_down();
}

TEST_F(TrelvoxDos, MasterBootSectorAheadOfLogicalSectorZero) {
    make_c_drive({"TRELVOX.COM"}, {"@ECHO OFF", "TRELVOX C -1 1024", "ECHO DONE-MARK"});
    const std::vector<uint8_t> disk = file_bytes(hard_disk);
    // Sector -1 is the disk's first sector, then the volume's sector 0.
    std::vector<uint8_t> want(1024);
    std::memcpy(want.data(), disk.data(), 512);
    std::memcpy(want.data() + 512, disk.data() + hard_disk_partition_start * 512, 512);
    boot();
    ASSERT_TRUE(machine->shows(golden_page(want)));
    quit_and_shut_down();
}

// What DOS itself does on a drive without a disk: INT 25h and 26h fail at
// once, without a critical error (a load shows only "Error reading disk");
// a file operation meets one, which INT 24h hands the program with DOS's
// own error code and the drive. The walk through Retry and Abort that both
// platforms share is a shared scenario.
TEST_F(TrelvoxDos, FloppyDriveWithoutADiskAsksRetryOrAbort) {
    start({"@ECHO OFF", "TRELVOX B 0 512", "ECHO DONE-MARK"});
    ASSERT_TRUE(machine->wait_for("Error reading disk"));
    EXPECT_EQ(machine->screen_text().find("Retry or Abort"), std::string::npos);
    machine->press(' ');
    ASSERT_TRUE(machine->wait_gone("Error reading disk"));
    machine->press('r');
    ASSERT_TRUE(machine->wait_for("Enter file to read from"));
    machine->press(K_F2);
    ASSERT_TRUE(machine->wait_for("Enter new mask"));
    machine->type("B:\\*.*");
    machine->press(K_ENTER);
    ASSERT_TRUE(machine->wait_for("Retry or Abort (R/A) ?"));
    // The window waits for its key once the 500 ms beep is over.
    const std::vector<uint8_t> asked = machine->settled_cells(700);
    // QEMU's drive without a disk gives DOS's general failure, 0Ch.
    EXPECT_EQ(text_at(asked, 10, 10, 26), "Disk error 12 on drive B: ");
    EXPECT_EQ(text_at(asked, 10, 11, 22), "Retry or Abort (R/A) ?");
    EXPECT_EQ(attr(asked, 10, 10), 0x4E);
    EXPECT_EQ(ch(asked, 9, 9), 201);

    machine->press('x');
    EXPECT_TRUE(machine->settled_cells(700) == asked) << "a key that is not R or A does nothing";
    machine->press('r');
    ASSERT_TRUE(machine->wait_for("Retry or Abort (R/A) ?"));
    const std::vector<uint8_t> retried = machine->settled_cells(700);
    EXPECT_TRUE(same_screen(retried.data(), asked.data())) << "the retry met the same error and asked again";
    machine->press('a');
    ASSERT_TRUE(machine->wait_gone("Retry or Abort (R/A) ?"));
    // Esc keeps the name; a count of 0 ends the command.
    machine->press(K_ESC);
    ASSERT_TRUE(machine->wait_for("Enter length of file to load"));
    machine->type("0");
    machine->press(K_ENTER);
    ASSERT_TRUE(machine->wait_gone("Read bit"));
    quit_and_shut_down();
}

// With BREAK ON, DOS looks for Ctrl+C and Ctrl+Break at every call: met by
// the DOS calls of the browser's search, they do not end the program.
TEST_F(TrelvoxDos, CtrlCAndCtrlBreakDoNotEndTheBrowser) {
    make_c_drive({"TRELVOX.COM"}, {"@ECHO OFF", "BREAK ON", "TRELVOX C 0 2048", "ECHO DONE-MARK"});
    ASSERT_FALSE(HasFatalFailure());
    const std::string image = mtools_image(hard_disk, true);
    ASSERT_EQ(mtools("mmd", image, "::FILES"), 0);
    for (const auto& [name, length] : {std::pair{"IN.BIN", 300}, {"NOTES.TXT", 1234}}) {
        write_host_file(dir + "/" + name, std::string(static_cast<size_t>(length), 'n'));
        ASSERT_EQ(put_file(image, dir + "/" + name, std::string("::FILES/") + name), "");
    }
    const size_t volume = hard_disk_partition_start * 512;
    const std::vector<uint8_t> disk = file_bytes(hard_disk);
    boot();
    ASSERT_TRUE(machine->shows(golden_page({disk.begin() + static_cast<long>(volume),
                                            disk.begin() + static_cast<long>(volume + 2048)})));
    // Ctrl+C by its code, and Ctrl+Break, which gives the program no code, as
    // the keyboard's own.
    machine->press(ctrl('c'));
    machine->ctrl_break();
    ASSERT_NO_FATAL_FAILURE(browse_with_mask(*machine, "C:\\FILES\\*.*"));
    ASSERT_TRUE(machine->wait_for("NOTES.TXT"));
    machine->press(K_DOWN);
    ASSERT_TRUE(machine->wait_for("File length: 1234"));
    // Esc keeps the name; a count of 0 ends the command.
    machine->press(K_ESC);
    ASSERT_TRUE(machine->wait_for("Enter length of file to load"));
    machine->type("0");
    machine->press(K_ENTER);
    ASSERT_TRUE(machine->wait_gone("Read bit"));
    quit_and_shut_down();
}

// Started through PATH from a directory without TVHELP.TXT, and none in
// C:\ either: the help text is the copy beside TRELVOX.COM in C:\BIN.
TEST_F(TrelvoxDos, HelpTextBesideTheProgram) {
    make_c_drive({}, {"@ECHO OFF", "PATH C:\\BIN", "CD \\WORK", "TRELVOX", "CD \\", "ECHO DONE-MARK"});
    ASSERT_FALSE(HasFatalFailure());
    const std::string image = mtools_image(hard_disk, true);
    ASSERT_EQ(mtools("mmd", image, "::BIN ::WORK"), 0);
    ASSERT_EQ(put_file(image, dos_program("TRELVOX.COM"), "::BIN/TRELVOX.COM"), "");
    write_host_file(dir + "/TVHELP.TXT", shipped_help_for_dos());
    ASSERT_EQ(put_file(image, dir + "/TVHELP.TXT", "::BIN/TVHELP.TXT"), "");
    boot();
    ASSERT_TRUE(machine->wait_for("T R E L V O X"));
    machine->press(' ');
    ASSERT_TRUE(machine->wait_gone("T R E L V O X"));
    expect_help_screen_2(*machine, dos_help_source);
    ASSERT_FALSE(HasFatalFailure());
    quit_and_shut_down();
}

} // namespace
