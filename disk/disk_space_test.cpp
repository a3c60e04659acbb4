// The "Enter disk space" dialog, and the keys of the command loop that reach
// the disk: n asks for a range, l loads it, w saves it.
#include "disk/disk_space.h"

#include "app/command_loop.h"
#include "core/editor_state.h"
#include "disk/load_save.h"
#include "testing/disk_fixture.h"
#include "testing/golden_screen.h"
#include "testing/key_wait.h"
#include "ui/window_stack.h"

#include <string>

namespace {

using DiskSpaceTest = DiskTest;

TEST_F(DiskSpaceTest, DriveStartAndLength) {
    struct {
        int drive_key;
        const char* start;
        const char* length;
        const char* echo; // the dialog's first row once the drive key is in
        int8_t want_drive;
        int32_t want_start, want_len;
        bool refused;
    } cases[] = {
        {'b', "-1", "", "  Enter drive (A-Z) :B", 1, -1, 0, false},
        {'C', "19", "0", "  Enter drive (A-Z) :C", 2, 19, 0, false},
        {'z', "abc", "xyz", "  Enter drive (A-Z) :Z", 25, 0, 0, false},
        {'a', "  +7", "100000", "  Enter drive (A-Z) :A", 0, 7, 100000, false},
        {'d', "70000", "100001", "  Enter drive (A-Z) :D", 3, 70000, 777, true},
        {'e', "5", "-1", "  Enter drive (A-Z) :E", 4, 5, 777, true},
        {'1', "12x", "512", "  Enter drive (A-Z) :1", -16, 12, 512, false},
        // Past 32 bits the numbers saturate: no wrap onto sector -1 or 0, nor
        // onto a length of 512.
        {'a', "4294967295", "4294967808", "  Enter drive (A-Z) :A", 0, 2147483647, 777, true},
        {'a', "-99999999999", "999999999999999", "  Enter drive (A-Z) :A", 0,
         -2147483647 - 1, 777, true},
        {'a', "4294967296", "2147483647", "  Enter drive (A-Z) :A", 0, 2147483647, 777, true},
        // An arrow has no character code: drive 0 - 65, and its scan code
        // does not fall into the next line.
        {256 + 0x48, "3", "4", "  Enter drive (A-Z) :.", -65, 3, 4, false},
    };
    for (auto& c : cases) {
        give_buffer(100000, 777);
        watcher.screens_at_keys.clear();
        keys({c.drive_key});
        type(c.start, true);
        type(c.length, true);
        if (c.refused) keys({' '});
        ask_disk_space();
        EXPECT_TRUE(dev.keys.empty()) << c.start;
        EXPECT_EQ(ed.disk_drive, c.want_drive) << c.drive_key;
        EXPECT_EQ(ed.start_sector, c.want_start) << c.start;
        EXPECT_EQ(ed.data_len, c.want_len) << c.length;
        EXPECT_EQ(error_shown("Not enough memory for that size"), c.refused) << c.length;
        EXPECT_EQ(ws.win_top, -1);
        ASSERT_GE(watcher.screens_at_keys.size(), 3u);
        const std::string& typing = watcher.screens_at_keys[1];
        EXPECT_EQ(window_row(typing, 10, 10, 60, 1).substr(0, 22), c.echo);
        EXPECT_EQ(window_row(typing, 10, 10, 60, 2).substr(0, 25), "  Enter starting sector :");
        const std::string& last =
            watcher.screens_at_keys[watcher.screens_at_keys.size() - (c.refused ? 2 : 1)];
        EXPECT_EQ(window_row(last, 10, 10, 60, 3).substr(0, 24 + std::string(c.length).size()),
                  std::string("  Enter length (bytes) :") + c.length);
        EXPECT_TRUE(transfers.empty()) << "the dialog loads nothing";
    }
}

// A sector typed past 32 bits lies past the end of every disk: the load
// after it fails and reads no sector of the disk.
TEST_F(DiskSpaceTest, AnOverlongSectorFailsToLoad) {
    set_drive(0, images.make_image("a.img", 2880));
    for (const char* sector : {"4294967295", "4294967296", "999999999999999"}) {
        give_buffer(100000, 0);
        watcher.screens_at_keys.clear();
        transfers.clear();
        keys({'a'});
        type(sector, true);
        type("1024", true);
        keys({' '}); // for the error box
        ask_disk_space();
        EXPECT_EQ(ed.start_sector, 2147483647) << sector;
        EXPECT_EQ(ed.data_len, 1024) << sector;
        load_sectors();
        EXPECT_TRUE(error_shown("Error reading disk")) << sector;
        EXPECT_EQ(ed.data_len, 0) << sector;
        EXPECT_TRUE(dev.keys.empty()) << sector;
        for (const RecordedTransfer& t : transfers) {
            EXPECT_EQ(t.transfer.first, 2147483647) << sector;
            EXPECT_NE(t.transfer.result, 0) << sector;
        }
    }
}

TEST_F(DiskSpaceTest, WindowPlaceAndColours) {
    give_buffer(1000, 0);
    keys({'a'});
    const KeyWait wait = run_until_key_wait(ask_disk_space);
    EXPECT_NE(row_text(9).find("= Enter disk space ="), std::string::npos);
    EXPECT_EQ(ch_at(9, 9), 201);
    EXPECT_EQ(ch_at(70, 15), 188);
    EXPECT_EQ(attr_at(10, 10), 0x17);
    EXPECT_TRUE(matches_golden("disk_space", wait.screen));
}

// The keys, either case: n sets the range, l loads it, w writes it back.
TEST_F(DiskSpaceTest, CommandKeys) {
    const std::string path = images.make_image("a.img", 20);
    set_drive(1, path);
    for (int n : {'n', 'N'}) {
        give_buffer(5000, 0);
        keys({'b'});
        type("2", true);
        type("1000", true);
        EXPECT_TRUE(dispatch_key(n));
        EXPECT_EQ(ed.disk_drive, 1);
        EXPECT_EQ(ed.start_sector, 2);
        EXPECT_EQ(ed.data_len, 1000);
        for (int l : {'l', 'L'}) {
            transfers.clear();
            ed.edit_buf[0] = 0;
            EXPECT_TRUE(dispatch_key(l));
            ASSERT_EQ(transfers.size(), 3u) << "the whole sector, then the one holding the last "
                                               "bytes, then the floppy's boot sector";
            EXPECT_FALSE(transfers[0].transfer.write);
            EXPECT_FALSE(transfers[1].transfer.write);
            EXPECT_FALSE(transfers[2].transfer.write);
            EXPECT_EQ(transfers[2].transfer.first, 0);
            EXPECT_EQ(sector_number(ed.edit_buf), 2);
        }
        for (int w : {'w', 'W'}) {
            transfers.clear();
            EXPECT_TRUE(dispatch_key(w));
            ASSERT_EQ(transfers.size(), 5u) << "the loaded range read again, then the whole "
                                               "sector written, then the one holding the last "
                                               "bytes read and written";
            EXPECT_FALSE(transfers[0].transfer.write);
            EXPECT_FALSE(transfers[1].transfer.write);
            EXPECT_TRUE(transfers[2].transfer.write);
            EXPECT_FALSE(transfers[3].transfer.write);
            EXPECT_TRUE(transfers[4].transfer.write);
        }
    }
}

} // namespace
