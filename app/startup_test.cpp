// Start-up and shut-down.
#include "app/startup.h"

#include "app/splash.h"
#include "core/editor_state.h"
#include "core/getkey.h"
#include "pc/far_memory.h"
#include "pc/linux/stand_in.h"
#include "testing/disk_fixture.h"
#include "testing/golden_screen.h"
#include "testing/headless_fixture.h"
#include "testing/key_wait.h"
#include "testing/pc_test_images.h"
#include "ui/console.h"
#include "ui/window_stack.h"

#include <vector>

namespace {
// These tests drive start_up, shut_down and trelvox_run against the headless console, with far
// memory set to 100000 bytes, the figure the length cases are built around. They pass a null
// open_device, so start_up leaves the console device already set in place. Keys must be scripted
// before the call, because the splash and the error box each read one inside start_up.
class StartupTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        far_memory_set(100000);
    }
    // Callers give only the user's arguments; the program name goes in front so that argc counts
    // as on a real command line. No null pointer ends the array, which is enough because start_up
    // reads argv[1] to argv[3] only when argc is at least 4.
    int run(std::vector<const char*> args) {
        args.insert(args.begin(), "trelvox");
        return trelvox_run(static_cast<int>(args.size()), const_cast<char**>(args.data()), nullptr);
    }
    // Letters repeat every 26 cells and attributes every 128, so a pair of both comes back only
    // after 1664 cells, and a restore shifted by a row or column shows up. Cell 27, for one, holds
    // 'b' with attribute 27.
    void paint(int cells) {
        for (int i = 0; i < cells; i++) {
            screen_cells[2 * i] = static_cast<uint8_t>('a' + i % 26);
            screen_cells[2 * i + 1] = static_cast<uint8_t>(i % 128);
        }
    }
};

TEST_F(StartupTest, SplashWaitsForAKeyThenLeavesABlankScreen) {
    paint(2000);
    // An arrow closes the splash; its scan code must not linger for the next read.
    keys({256 + 0x50});
    // The temporary vector lives until the end of the full expression, so its data() stays valid
    // throughout the call.
    ASSERT_TRUE(start_up(1, const_cast<char**>(std::vector<const char*>{"trelvox"}.data()), nullptr));
    EXPECT_EQ(console.pending_scan, -1);
    for (int i = 0; i < 2000; i++) {
        ASSERT_EQ(screen_cells[2 * i], ' ') << i;
        ASSERT_EQ(screen_cells[2 * i + 1], 0x07) << i;
    }
    EXPECT_EQ(con_query().cursor_x, 1);
    EXPECT_EQ(con_query().cursor_y, 1);
    EXPECT_EQ(ed.data_len, 0);
    EXPECT_EQ(ed.buf_capacity, 100000);
    // The speaker was silenced: no tone sounds, the tone is switched off after a zero pause.
    ASSERT_FALSE(dev.tones.empty());
    EXPECT_EQ(dev.tones[0].hz, 0u);
    EXPECT_EQ(dev.delays.at(0), 0u);
}

TEST_F(StartupTest, SplashText) {
    const KeyWait wait = run_until_key_wait(show_splash);
    // The window's inner area is columns 10 to 69 and rows 6 to 18, counted from 0. The text opens
    // with a newline, which puts the title on row 7 and leaves row 6 blank.
    EXPECT_EQ(row_text(7, 10, 69), "                       T R E L V O X                        ");
    EXPECT_EQ(row_text(9, 10, 69), "                       Sector Editor                        ");
    EXPECT_EQ(row_text(15, 10, 69), "              Press F1 for help, ESC for menu               ");
    EXPECT_EQ(row_text(17, 10, 69), "                 Press any key to continue                  ");
    EXPECT_EQ(attr_at(10, 7), 0x70);
    // 201 and 188 are the double-line top left and bottom right corners in code page 437; the
    // frame lies just outside the 60 by 13 inner area.
    EXPECT_EQ(ch_at(9, 5), 201);
    EXPECT_EQ(ch_at(70, 19), 188);
    EXPECT_TRUE(matches_golden("splash", wait.screen));
}

TEST_F(StartupTest, FewerThanThreeArgumentsShowTheSplash) {
    // A range needs argc of at least 4, so with one or two arguments even the drive letter is
    // ignored and the drive stays 0, not 1 for b.
    for (std::vector<const char*> args : {std::vector<const char*>{"trelvox", "b"},
                                          std::vector<const char*>{"trelvox", "b", "7"}}) {
        keys({' '});
        ASSERT_TRUE(start_up(static_cast<int>(args.size()), const_cast<char**>(args.data()), nullptr));
        EXPECT_TRUE(dev.keys.empty()) << "the splash took its key";
        EXPECT_EQ(ed.disk_drive, 0);
        EXPECT_EQ(ed.start_sector, 0);
        EXPECT_EQ(ed.data_len, 0);
        shut_down();
    }
}

TEST_F(StartupTest, CommandLineRange) {
    // The rows cover either letter case, a trailing colon, leading blanks with a plus sign, digits
    // followed by letters (12abc gives 12), no digits at all (xyz gives 0), and a length of
    // exactly the buffer's 100000 bytes, which is still accepted.
    struct { const char* drive; const char* sector; const char* length; int8_t want_drive;
             int32_t want_sector, want_len; } cases[] = {
        {"a", "-1", "512", 0, -1, 512},
        {"C:", "  +19", "7168", 2, 19, 7168},
        {"b", "12abc", "xyz", 1, 12, 0},
        {"d", "70000", "100000", 3, 70000, 100000},
    };
    // One image behind drives A: to D:, sector s holding the number s.
    ImageDir images;
    const std::string disk = images.make_image("disk.img", 70200, 0, 64);
    // The last case reads 100000 bytes from sector 70000, which touches 196 sectors; these 200
    // cover it and reach the image's end at 70200.
    std::vector<uint8_t> far_sectors(200 * 512);
    for (int k = 0; k < 200; k++) fill_sector(&far_sectors[size_t(k) * 512], uint32_t(70000 + k));
    write_at(disk, 70000ull * 512, far_sectors.data(), far_sectors.size());
    for (int drive = 0; drive < 4; drive++) set_drive(drive, disk);
    for (auto& c : cases) {
        std::vector<const char*> args = {"trelvox", c.drive, c.sector, c.length, "extra"};
        // No key is scripted, so this start has to get through without a splash or an error box.
        ASSERT_TRUE(start_up(5, const_cast<char**>(args.data()), nullptr));
        EXPECT_EQ(ed.disk_drive, c.want_drive) << c.drive;
        EXPECT_EQ(ed.start_sector, c.want_sector) << c.sector;
        EXPECT_EQ(ed.data_len, c.want_len) << c.length;
        // The range is loaded and its first page drawn, with no splash.
        // Sector -1 of a whole image is its sector 0, and so is logical sector 0.
        const int32_t first = c.want_sector < 0 ? 0 : c.want_sector;
        // Only whole sectors are compared: 100000 bytes give 195 of them, and the last 160 bytes
        // go unchecked.
        for (int32_t k = 0; (k + 1) * 512 <= c.want_len; k++) {
            const int32_t want = c.want_sector < 0 ? (k == 0 ? 0 : k - 1) : first + k;
            ASSERT_EQ(sector_number(ed.edit_buf + 512 * k), want) << k;
        }
        // The first cell shows '-' for an empty range and 254 for a zero byte; otherwise it is the
        // low byte of the sector number, so 70000 (0x11170) gives 0x70.
        const uint8_t cell = c.want_len == 0 ? '-' : first == 0 ? 254 : uint8_t(first);
        EXPECT_EQ(ch_at(0, 0), cell) << c.drive;
        EXPECT_TRUE(dev.keys.empty());
        shut_down();
    }
}

TEST_F(StartupTest, CommandLineLengthTheBufferCannotHold) {
    // One byte over the capacity, and a negative length. Both are refused before load_sectors is
    // called, yet start_up still returns true and the editor opens with an empty range.
    for (const char* length : {"100001", "-5"}) {
        std::vector<const char*> args = {"trelvox", "a", "0", length};
        // The error box beeps and waits for one key.
        keys({' '});
        dev.tones.clear();
        ASSERT_TRUE(start_up(4, const_cast<char**>(args.data()), nullptr));
        EXPECT_EQ(ed.data_len, 0) << length;
        EXPECT_TRUE(dev.keys.empty());
        bool beeped = false;
        // start_up's own con_tone(0) is logged too, so the beep is looked for among all the tones
        // by its 50 Hz.
        for (auto& t : dev.tones) beeped |= t.hz == 50;
        EXPECT_TRUE(beeped);
        shut_down();
    }
}

// Numbers past 32 bits saturate: a sector of 2^32 - 1 is no master boot
// sector but one past the end of the disk, and a length of 2^32 + 512 is no
// 512 but more than the buffer holds.
TEST_F(StartupTest, OverlongNumbersLandPastTheDiskOrTheBuffer) {
    // Cut to 32 bits, 4294967295 would become -1 and 4294967808 would become 512, both valid
    // input. The first two rows have lengths that fit, so they get as far as the disk read and
    // fail there; the third stops at the length check.
    struct {
        const char* sector;
        const char* length;
        int32_t want_sector;
        const char* message;
    } cases[] = {
        {"4294967295", "512", 2147483647, "Error reading disk"},
        {"99999999999999999999", "1024", 2147483647, "Error reading disk"},
        {"0", "4294967808", 0, "Not enough memory for that size"},
    };
    ImageDir images;
    set_drive(0, images.make_image("a.img", 2880));
    // The error box is closed again before start_up returns, so its text can only be read from the
    // screens this wrapper keeps at each key read.
    KeyWatchingDevice watcher(dev);
    for (auto& c : cases) {
        console_device_set(&watcher);
        watcher.screens_at_keys.clear();
        std::vector<const char*> args = {"trelvox", "a", c.sector, c.length};
        keys({' '}); // for the error box
        ASSERT_TRUE(start_up(4, const_cast<char**>(args.data()), nullptr));
        EXPECT_EQ(ed.start_sector, c.want_sector) << c.sector;
        EXPECT_EQ(ed.data_len, 0) << c.sector;
        ASSERT_EQ(watcher.screens_at_keys.size(), 1u) << c.sector;
        // The expected row is two blanks and the message, padded and cut to the window's 40
        // columns: "Error reading disk" is 18 characters, leaving 20 blanks after it.
        EXPECT_EQ(window_row(watcher.screens_at_keys[0], 20, 10, 40, 2),
                  ("  " + std::string(c.message) + std::string(40, ' ')).substr(0, 40));
        shut_down();
    }
}

TEST_F(StartupTest, ShutDownPutsTheScreenBack) {
    paint(2000);
    con_set_attr(0x1E);
    con_gotoxy(33, 12);
    std::vector<uint8_t> before(screen_cells, screen_cells + 4000);
    // Space closes the splash, K_HOME draws a page over the screen, K_PGDN has no second page to
    // go to with no data, and q with y ends the loop.
    keys({' ', K_HOME, K_PGDN, 'q', 'y'});
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(std::vector<uint8_t>(screen_cells, screen_cells + 4000), before);
    EXPECT_EQ(con_query().mode, 3);
    EXPECT_EQ(con_query().attr, 0x1E);
    EXPECT_EQ(con_query().cursor_x, 33);
    EXPECT_EQ(con_query().cursor_y, 12);
    EXPECT_EQ(ed.edit_buf, nullptr);
}

TEST_F(StartupTest, ShutDownAfterAFortyColumnStart) {
    con_set_mode(1);
    // Painting follows the mode change because setting a mode clears the cells. A 40-column screen
    // has 1000 cells, hence the 2000 bytes compared below.
    paint(1000);
    con_gotoxy(40, 25);
    std::vector<uint8_t> before(screen_cells, screen_cells + 2000);
    keys({' ', K_HOME, 'q', 'n', 'q', 'y'});
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(con_query().mode, 1);
    EXPECT_EQ(std::vector<uint8_t>(screen_cells, screen_cells + 2000), before);
    EXPECT_EQ(con_query().cursor_x, 40);
    EXPECT_EQ(con_query().cursor_y, 25);
}

TEST_F(StartupTest, OutOfMemoryLeavesTheScreenAlone) {
    // The allocation is made to fail here, so start_up returns before it takes the snapshot or
    // clears anything, and trelvox_run skips both the loop and shut_down.
    far_memory_set(100000, true);
    paint(2000);
    std::vector<uint8_t> before(screen_cells, screen_cells + 4000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Out of memory");
    EXPECT_EQ(std::vector<uint8_t>(screen_cells, screen_cells + 4000), before);
    EXPECT_EQ(dev.shows, 0);
}
} // namespace
