// Loading and saving the range: the chunks and the tail, the sector holding
// the range's last bytes, the percentages, and what a failed transfer leaves.
#include "disk/load_save.h"

#include "core/editor_state.h"
#include "core/page_view.h"
#include "pc/dos_version.h"
#include "pc/linux/fault.h"
#include "pc/linux/stand_in.h"
#include "testing/disk_fixture.h"
#include "testing/find_tool.h"
#include "testing/golden_screen.h"
#include "testing/host_disks.h"
#include "ui/console.h"
#include "ui/crit_error.h"
#include "ui/window_stack.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// "R bios" / "W bios" for the master boot sector, "r 10+2" for two logical
// sectors from 10 on; a failed one ends in " failed".
std::string describe(const SectorTransfer& t) {
    std::string s = t.write ? "w" : "r";
    if (t.service == SectorService::bios)
        s = t.write ? "W bios" : "R bios";
    else
        s += " " + std::to_string(t.first) + "+" + std::to_string(t.count);
    return t.result == 0 ? s : s + " failed";
}

// The progress line as it stood at each transfer.
std::string progress_at(const RecordedTransfer& r) {
    std::string row = window_row(r.screen, 20, 8, 40, 4);
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

class LoadSaveTest : public DiskTest {
  protected:
    // A hard disk of 400 sectors whose partition 1, from sector 40 on, is
    // drive C:. Sector s holds s, so logical sector k holds 40 + k.
    void SetUp() override {
        DiskTest::SetUp();
        disk = images.make_image("hd.img", 400);
        put_partition(disk, 1, 6, 40, 300);
        set_drive(2, disk + "@1");
        ed.disk_drive = 2;
        give_buffer(300000, 0);
    }

    std::vector<std::string> moved() const {
        std::vector<std::string> v;
        for (auto& r : transfers) v.push_back(describe(r.transfer));
        return v;
    }
    std::vector<std::string> progress() const {
        std::vector<std::string> v;
        for (auto& r : transfers) v.push_back(progress_at(r));
        return v;
    }

    // Drive A: the image; its first length bytes loaded and each changed by
    // flip, so that a save of the range has all of it to write.
    void load_and_change(const std::string& image, int32_t length, uint8_t flip) {
        set_drive(0, image);
        ed.disk_drive = 0;
        ed.start_sector = 0;
        ed.data_len = length;
        load_sectors();
        ASSERT_EQ(ed.data_len, length);
        for (int32_t i = 0; i < length; i++) ed.edit_buf[i] = uint8_t(ed.edit_buf[i] ^ flip);
    }

    // The image's bytes of the range (start, length) on drive C:.
    std::vector<uint8_t> range_on_image(int32_t start, int32_t length) const {
        const std::vector<uint8_t> image = file_bytes(disk);
        std::vector<uint8_t> out(static_cast<size_t>(length));
        for (size_t i = 0; i < out.size(); i++) out[i] = image[image_offset(start, i)];
        return out;
    }
    // Where byte i of the range (start, ...) of drive C: lies on the image.
    static size_t image_offset(int32_t start, size_t i) {
        if (start == -1) return i < 512 ? i : 40 * 512 + i - 512;
        return (40 + size_t(start)) * 512 + i;
    }

    std::string disk;
};

struct RangeCase {
    int32_t start, length;
    std::vector<std::string> load, load_progress, save, save_progress;
    // The save's check: the range read again in as few pieces as it can.
    std::vector<std::string> check;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << "start " << c.start << ", length " << c.length;
}

const RangeCase range_cases[] = {
    {10, 0, {}, {}, {}, {}, {}},
    {10, 1000, {"r 10+1", "r 11+1"}, {"  Loaded:", "  Loaded:"}, {"w 10+1", "r 11+1", "w 11+1"},
     {"  Saved:", "  Saved:", "  Saved:"}, {"r 10+1", "r 11+1"}},
    {0, 16384, {"r 0+32"}, {"  Loaded:   0%"}, {"w 0+32"}, {"  Saved:"}, {"r 0+32"}},
    {0, 40000,
     {"r 0+32", "r 32+32", "r 64+14", "r 78+1"},
     {"  Loaded:   0%", "  Loaded:  40%", "  Loaded:  40%", "  Loaded:  40%"},
     {"w 0+64", "w 64+14", "r 78+1", "w 78+1"},
     {"  Saved:   0%", "  Saved:   0%", "  Saved:   0%", "  Saved:   0%"},
     {"r 0+78", "r 78+1"}},
    {-1, 32768,
     {"R bios", "r 0+31", "r 31+32"},
     {"  Loaded:   0%", "  Loaded:   0%", "  Loaded:  50%"},
     {"W bios", "w 0+63"},
     {"  Saved:   0%", "  Saved:   0%"},
     {"R bios", "r 0+63"}},
    {-1, 100, {"R bios"}, {"  Loaded:"}, {"R bios", "W bios"}, {"  Saved:", "  Saved:"},
     {"R bios"}},
    {-1, 1000, {"R bios", "r 0+1"}, {"  Loaded:", "  Loaded:"},
     {"W bios", "r 0+1", "w 0+1"}, {"  Saved:", "  Saved:", "  Saved:"}, {"R bios", "r 0+1"}},
    {5, 98304 + 511,
     {"r 5+32", "r 37+32", "r 69+32", "r 101+32", "r 133+32", "r 165+32", "r 197+1"},
     {"  Loaded:   0%", "  Loaded:  16%", "  Loaded:  33%", "  Loaded:  49%", "  Loaded:  66%",
      "  Loaded:  82%", "  Loaded:  82%"},
     {"w 5+64", "w 69+64", "w 133+64", "r 197+1", "w 197+1"},
     {"  Saved:   0%", "  Saved:  33%", "  Saved:  66%", "  Saved:  66%", "  Saved:  66%"},
     {"r 5+192", "r 197+1"}},
};

class LoadSaveRange : public LoadSaveTest, public testing::WithParamInterface<RangeCase> {};

// Load the range, change every byte of it, save it: each call moves exactly
// the sectors listed, and the image then differs from before in the range's
// bytes only, which hold the buffer's.
TEST_P(LoadSaveRange, RoundTrip) {
    const RangeCase& c = GetParam();
    ed.start_sector = c.start;
    ed.data_len = c.length;
    ed.cur_page = 3;
    const std::vector<uint8_t> image_before = file_bytes(disk);
    std::vector<uint8_t> buffer_before(ed.edit_buf, ed.edit_buf + ed.buf_capacity);

    load_sectors();
    EXPECT_EQ(moved(), c.load);
    EXPECT_EQ(fault_count(FaultOp::open), c.length > 0 ? 1 : 0) << "one open for the whole load";
    EXPECT_EQ(fault_count(FaultOp::sync), 0);
    EXPECT_EQ(progress(), c.load_progress);
    EXPECT_EQ(ed.data_len, c.length);
    EXPECT_EQ(ed.cur_page, 0);
    EXPECT_EQ(ws.win_top, -1);
    const std::vector<uint8_t> want = range_on_image(c.start, c.length);
    ASSERT_EQ(std::vector<uint8_t>(ed.edit_buf, ed.edit_buf + c.length), want);
    for (int32_t i = c.length; i < c.length + 1024; i++)
        ASSERT_EQ(ed.edit_buf[i], buffer_before[size_t(i)]) << "past the range, at " << i;
    // The page shows the range from its first byte, the filler after it.
    if (c.length > 0 && want[0] > 0 && want[0] < 255) {
        EXPECT_EQ(ch_at(0, 0), want[0]);
    }
    if (c.length < 2000) {
        EXPECT_EQ(ch_at(c.length % 80, c.length / 80), '-');
    }

    // Every byte changes, but the partition table, or drive C: would be gone.
    for (int32_t i = 0; i < c.length; i++)
        if (c.start != -1 || i < 446 || i >= 512) ed.edit_buf[i] = uint8_t(ed.edit_buf[i] ^ (i * 13 + 1));
    transfers.clear();
    fault_reset();
    save_sectors();
    // The save to the range just loaded first reads it again, with no
    // percentage yet, to see that the disk still holds it.
    std::vector<std::string> save_moves = c.check, save_progress(c.check.size(), "  Saved:");
    save_moves.insert(save_moves.end(), c.save.begin(), c.save.end());
    save_progress.insert(save_progress.end(), c.save_progress.begin(), c.save_progress.end());
    EXPECT_EQ(moved(), save_moves);
    EXPECT_EQ(fault_count(FaultOp::sync), c.length > 0 ? 1 : 0) << "one sync for the whole save";
    EXPECT_EQ(progress(), save_progress);
    EXPECT_EQ(ws.win_top, -1);

    std::vector<uint8_t> image_want = image_before;
    for (int32_t i = 0; i < c.length; i++) {
        image_want[image_offset(c.start, size_t(i))] = ed.edit_buf[i];
    }
    const std::vector<uint8_t> image_after = file_bytes(disk);
    ASSERT_EQ(image_after.size(), image_want.size());
    for (size_t i = 0; i < image_want.size(); i++)
        ASSERT_EQ(image_after[i], image_want[i]) << "image byte " << i;
}

std::string range_name(const testing::TestParamInfo<RangeCase>& info) {
    const RangeCase& c = info.param;
    return (c.start == -1 ? std::string("MasterBoot") : "Sector" + std::to_string(c.start)) +
           "Length" + std::to_string(c.length);
}

INSTANTIATE_TEST_SUITE_P(Ranges, LoadSaveRange, testing::ValuesIn(range_cases), range_name);

TEST_F(LoadSaveTest, WindowsAndTheirLines) {
    ed.start_sector = -1;
    ed.data_len = 16384;
    load_sectors();
    save_sectors();
    // The load's two reads, the save's two reads of the same range, its two writes.
    ASSERT_EQ(transfers.size(), 6u);
    for (int i : {0, 4}) {
        const std::string& screen = transfers[size_t(i)].screen;
        const char* title = i == 0 ? "= Loading sectors =" : "= Saving file =";
        EXPECT_NE(window_row(screen, 19, 7, 42, 0).find(title), std::string::npos) << title;
        EXPECT_EQ(window_row(screen, 20, 8, 40, 1), "  Drive: C" + std::string(30, ' '));
        EXPECT_EQ(window_row(screen, 20, 8, 40, 2), "  Start sector: -1" + std::string(22, ' '));
        EXPECT_EQ(window_row(screen, 20, 8, 40, 3), "  Length (bytes): 16384" + std::string(17, ' '));
        EXPECT_EQ(window_row(screen, 20, 8, 40, 6), std::string(40, ' '));
    }
    EXPECT_TRUE(matches_golden("load_window", transfers[0].cells));
    EXPECT_TRUE(matches_golden("save_window", transfers[4].cells));
    EXPECT_EQ(attr_at(20, 8), 0x07) << "the windows closed again, over the page";
}

// A drive key that was no letter leaves its byte in the Drive cell, and the
// window's other lines stay where they belong.
TEST_F(LoadSaveTest, DriveThatIsNoLetterKeepsTheWindowsLines) {
    for (int code : {0, 10, 13}) {
        SCOPED_TRACE(code);
        ed.disk_drive = static_cast<int8_t>(code - 65);
        ed.start_sector = 0;
        ed.data_len = 512;
        transfers.clear();
        keys({' '});
        load_sectors();
        ASSERT_FALSE(transfers.empty());
        const std::string& screen = transfers[0].screen;
        // The screen text shows a control byte as a dot.
        EXPECT_EQ(window_row(screen, 20, 8, 40, 1), "  Drive: ." + std::string(30, ' '));
        EXPECT_EQ(window_row(screen, 20, 8, 40, 2), "  Start sector: 0" + std::string(23, ' '));
        EXPECT_EQ(window_row(screen, 20, 8, 40, 3), "  Length (bytes): 512" + std::string(19, ' '));
        EXPECT_TRUE(error_shown("Error reading disk"));
    }
}

// The drive's partition is found once, at the program's first transfer to
// the drive. A save of a range from -1 that moves partition 1's start (to
// that of partition 2), and a second save after it, write the logical
// sectors back where the load found them; nothing at the new start changes,
// and the next load still reads partition 1 from its old start. So does a
// save after another program moved the partition between load and save.
TEST_F(LoadSaveTest, PartitionFoundOnceKeepsItsPlace) {
    struct Case {
        int32_t length;
        bool on_the_page; // else another program edits the table
    };
    const Case cases[] = {{1024, true}, {40000, true}, {40000, false}};
    for (int k = 0; k < 3; k++) {
        const Case c = cases[k];
        SCOPED_TRACE(testing::Message() << c.length << (c.on_the_page ? " page" : " other"));
        // A drive of its own for each case: D:, E:, F:.
        const std::string two = images.make_image("two" + std::to_string(k) + ".img", 400);
        put_partition(two, 1, 6, 40, 100);
        put_partition(two, 2, 6, 200, 100);
        set_drive(3 + k, two + "@1");
        ed.disk_drive = static_cast<int8_t>(3 + k);
        ed.start_sector = c.on_the_page ? -1 : 0;
        ed.data_len = c.length;
        load_sectors();
        ASSERT_EQ(ed.data_len, c.length);
        const int32_t logical = c.on_the_page ? 512 : 0;
        ASSERT_EQ(sector_number(ed.edit_buf + logical), 40);

        for (int32_t i = logical; i < c.length; i++) ed.edit_buf[i] = uint8_t(ed.edit_buf[i] ^ (i * 7 + 1));
        const uint32_t new_start = 200;
        if (c.on_the_page)
            std::memcpy(ed.edit_buf + 454, &new_start, 4);
        else
            put_partition(two, 1, 6, 200, 100);
        const std::vector<uint8_t> before = file_bytes(two);
        transfers.clear();
        save_sectors();
        ASSERT_FALSE(transfers.empty());
        EXPECT_FALSE(error_shown("Error writing disk"));
        save_sectors();
        EXPECT_FALSE(error_shown("Error writing disk"));
        EXPECT_FALSE(error_shown("The disk changed since it was loaded"));

        std::vector<uint8_t> want = before;
        if (c.on_the_page) std::memcpy(&want[0], ed.edit_buf, 512);
        std::memcpy(&want[40 * 512], ed.edit_buf + logical, size_t(c.length - logical));
        const std::vector<uint8_t> after = file_bytes(two);
        ASSERT_EQ(after.size(), want.size());
        for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(after[i], want[i]) << "image byte " << i;
        EXPECT_EQ(image_sector(two, 200), 200);

        ed.start_sector = 0;
        ed.data_len = 512;
        load_sectors();
        EXPECT_EQ(std::memcmp(ed.edit_buf, &after[40 * 512], 512), 0) << "partition 1 stays at 40";
    }
}

// The image replaced while the program runs is read at the partition's old
// place, whatever its own table says; shrunk so that it no longer holds the
// partition, the load fails at once, as a range past the disk's end does.
TEST_F(LoadSaveTest, ReplacedImageIsReadAtThePartitionsOldPlace) {
    ed.start_sector = 0;
    ed.data_len = 512;
    load_sectors();
    ASSERT_EQ(sector_number(ed.edit_buf), 40);
    const std::string other = images.make_image("other.img", 400, 5000);
    put_partition(other, 1, 6, 100, 200);
    std::filesystem::rename(other, disk);
    load_sectors();
    EXPECT_EQ(sector_number(ed.edit_buf), 5040);
    std::filesystem::resize_file(disk, 30 * 512);
    keys({' '});
    load_sectors();
    EXPECT_TRUE(error_shown("Error reading disk"));
    EXPECT_EQ(watcher.screens_at_keys.size(), 1u) << "no Retry question";
    EXPECT_EQ(ed.data_len, 0);
}

// A floppy image as A: holds no partitions: a range from -1 shows its sector
// 0 twice. An edit in either copy reaches the disk; copies edited alike are
// saved; copies edited differently stop the save before it writes anything,
// with the buffer kept, and once one copy is mended the next save writes it.
TEST_F(LoadSaveTest, SectorZeroShownTwice) {
    struct Case {
        int32_t length;
        int first_at, second_at; // the byte edited in each copy, or -1
        bool apart;              // the two edits give different bytes
    };
    const Case cases[] = {{1024, 10, -1, false}, {1024, -1, 20, false}, {700, -1, 20, false},
                          {700, 300, -1, false}, {1024, 30, 30, false}, {1024, 10, 20, true},
                          {700, 40, 40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.first_at << " " << c.second_at);
        const std::string floppy = images.make_image("a.img", 40);
        set_drive(0, floppy);
        ed.disk_drive = 0;
        ed.start_sector = -1;
        ed.data_len = c.length;
        load_sectors();
        ASSERT_EQ(ed.data_len, c.length);
        ASSERT_EQ(std::memcmp(ed.edit_buf, ed.edit_buf + 512, size_t(c.length) - 512), 0);
        std::vector<uint8_t> want = file_bytes(floppy);
        if (c.first_at >= 0) ed.edit_buf[c.first_at] = 0xE1;
        if (c.second_at >= 0) ed.edit_buf[512 + c.second_at] = c.apart ? 0xE2 : 0xE1;
        const std::vector<uint8_t> buffer(ed.edit_buf, ed.edit_buf + c.length);
        watcher.screens_at_keys.clear();
        keys({' '});
        save_sectors();
        if (c.apart) {
            EXPECT_TRUE(error_shown("Sector 0 was changed in both copies"));
            EXPECT_EQ(file_bytes(floppy), want) << "nothing written";
            EXPECT_EQ(std::vector<uint8_t>(ed.edit_buf, ed.edit_buf + c.length), buffer);
            // The second copy mended to the first: the next save writes it.
            ed.edit_buf[512 + c.second_at] = ed.edit_buf[c.second_at];
            save_sectors();
        } else {
            EXPECT_TRUE(dev.keys.size() == 1) << "no error box";
            dev.keys.clear();
        }
        if (c.first_at >= 0) want[size_t(c.first_at)] = 0xE1;
        if (c.second_at >= 0) want[size_t(c.second_at)] = c.apart ? want[size_t(c.second_at)] : 0xE1;
        if (c.apart) want[size_t(c.second_at)] = buffer[size_t(c.second_at)];
        EXPECT_EQ(file_bytes(floppy), want);
        EXPECT_EQ(ws.win_top, -1);
    }
}

// A partition's sector -1 and its logical sector 0 are two sectors: an edit
// of the first copy goes to the master boot sector alone.
TEST_F(LoadSaveTest, PartitionsSectorZeroIsAnotherSector) {
    ed.start_sector = -1;
    ed.data_len = 1024;
    load_sectors();
    ed.edit_buf[10] = 0xE1;
    ed.edit_buf[512 + 20] = 0xE2;
    std::vector<uint8_t> want = file_bytes(disk);
    want[10] = 0xE1;
    want[40 * 512 + 20] = 0xE2;
    save_sectors();
    EXPECT_EQ(file_bytes(disk), want);
}

// Another program changes the loaded range between load and save: the save
// says so and writes nothing; a save to another range is made as before. A
// load cut short by the end of the disk is checked over what it loaded.
TEST_F(LoadSaveTest, DiskChangedSinceTheLoadStopsTheSave) {
    for (int32_t length : {4096, 300000}) {
        SCOPED_TRACE(length);
        const std::string image = images.make_image("a.img", 100);
        set_drive(0, image);
        ed.disk_drive = 0;
        ed.start_sector = 0;
        ed.data_len = length;
        keys({' '});
        load_sectors();
        const int32_t loaded = ed.data_len;
        // The chunk that runs past the end of the disk is not loaded.
        ASSERT_EQ(loaded, length == 4096 ? 4096 : 3 * 16384);
        dev.keys.clear();
        for (int32_t i = 0; i < loaded; i++) ed.edit_buf[i] = uint8_t(ed.edit_buf[i] ^ 0x5A);
        // Unchanged on the disk: the save goes through, and a second one too.
        save_sectors();
        save_sectors();
        EXPECT_TRUE(dev.keys.empty());
        const std::vector<uint8_t> saved = file_bytes(image);
        EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + loaded),
                  std::vector<uint8_t>(ed.edit_buf, ed.edit_buf + loaded));

        const uint8_t other[3] = {'x', 'y', 'z'};
        write_at(image, 7 * 512 + 100, other, 3);
        const std::vector<uint8_t> theirs = file_bytes(image);
        ed.edit_buf[5] = 0x77;
        keys({' '});
        save_sectors();
        EXPECT_TRUE(error_shown("The disk changed since it was loaded"));
        EXPECT_EQ(file_bytes(image), theirs) << "nothing written";
        EXPECT_EQ(ws.win_top, -1);

        ed.start_sector = 1;
        ed.data_len = 1024;
        save_sectors();
        std::vector<uint8_t> want = theirs;
        std::memcpy(&want[512], ed.edit_buf, 1024);
        EXPECT_EQ(file_bytes(image), want) << "another range is not checked";
    }
}

// A save that wrote part of the loaded range and failed, or a save of part
// of it, leaves the disk with the program's own bytes: the next save of the
// loaded range writes the buffer instead of calling that another program's
// change.
TEST_F(LoadSaveTest, OwnWritesOverTheLoadedRangeDoNotStopTheNextSave) {
    crit_error_install();
    enum class Before { failed_write, failed_sync, part_saved };
    for (Before before : {Before::failed_write, Before::failed_sync, Before::part_saved}) {
        SCOPED_TRACE(static_cast<int>(before));
        const std::string image = images.make_image("a.img", 200);
        ASSERT_NO_FATAL_FAILURE(load_and_change(image, 3 * 32768, 0xA5));
        if (before == Before::part_saved) {
            ed.data_len = 512;
            save_sectors();
            ed.data_len = 3 * 32768;
        } else {
            fault_inject(before == Before::failed_write ? FaultOp::write : FaultOp::sync, EIO, 2, 1);
            keys({'a', ' '});
            save_sectors();
            ASSERT_TRUE(error_shown("Error writing disk"));
            fault_reset();
        }
        dev.keys.clear();
        save_sectors();
        EXPECT_TRUE(dev.keys.empty()) << "no error box";
        const std::vector<uint8_t> saved = file_bytes(image);
        EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + ed.data_len),
                  std::vector<uint8_t>(ed.edit_buf, ed.edit_buf + ed.data_len));
    }
}

// Whatever save came before (part of the loaded range, another range that
// reaches into it, one that failed half-way or at its sync), the next save
// of the loaded range is still checked: another program's change anywhere in
// it, also next to the bytes the save before wrote, stops it; without one,
// the save is made. The range spans three check chunks.
TEST_F(LoadSaveTest, CheckSurvivesEverySaveBefore) {
    crit_error_install();
    enum class Before { part_saved, other_range, failed_write, failed_sync };
    struct Case {
        Before before;
        int32_t changed_at; // where another program writes, or -1 for nowhere
    };
    const Case cases[] = {
        {Before::part_saved, 100000},   {Before::part_saved, 2000},
        {Before::part_saved, -1},       {Before::other_range, 512000},
        {Before::other_range, 100},     {Before::other_range, -1},
        {Before::failed_write, 300000}, {Before::failed_write, 590000},
        {Before::failed_write, -1},     {Before::failed_sync, 42},
        {Before::failed_sync, -1},
    };
    constexpr int32_t length = 600000;
    give_buffer(length, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.before)) + " at " +
                     std::to_string(c.changed_at));
        const std::string image = images.make_image("a.img", 1200);
        ASSERT_NO_FATAL_FAILURE(load_and_change(image, length, 0xA5));
        watcher.screens_at_keys.clear();
        switch (c.before) {
        case Before::part_saved:
            ed.data_len = 1000;
            save_sectors();
            break;
        case Before::other_range: // sectors 300 to 886
            ed.start_sector = 300;
            ed.data_len = 300000;
            save_sectors();
            break;
        case Before::failed_write: // the tenth write, at byte 294912
        case Before::failed_sync:
            fault_inject(c.before == Before::failed_write ? FaultOp::write : FaultOp::sync, EIO,
                         c.before == Before::failed_write ? 10 : 1, 1);
            keys({'a', ' '});
            save_sectors();
            ASSERT_TRUE(error_shown("Error writing disk"));
            fault_reset();
            break;
        }
        ed.start_sector = 0;
        ed.data_len = length;
        for (int32_t i = 0; i < length; i++) ed.edit_buf[i] = uint8_t(ed.edit_buf[i] ^ 0x0F);
        if (c.changed_at >= 0) {
            const uint8_t other = uint8_t(file_bytes(image)[size_t(c.changed_at)] ^ 0xFF);
            write_at(image, uint64_t(c.changed_at), &other, 1);
            keys({' '});
        }
        const std::vector<uint8_t> before = file_bytes(image);
        watcher.screens_at_keys.clear();
        save_sectors();
        if (c.changed_at >= 0) {
            EXPECT_TRUE(error_shown("The disk changed since it was loaded"));
            EXPECT_EQ(file_bytes(image), before) << "nothing written";
        } else {
            EXPECT_TRUE(watcher.screens_at_keys.empty()) << "no error box";
            const std::vector<uint8_t> saved = file_bytes(image);
            EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + length, ed.edit_buf));
        }
        dev.keys.clear();
    }
}

// A save whose check cannot read the disk writes nothing; that says nothing
// of another program, so the next save, the disk readable again, is made.
TEST_F(LoadSaveTest, FailedCheckReadLeavesTheNextSaveItsCheck) {
    crit_error_install();
    const std::string image = images.make_image("a.img", 1200);
    ASSERT_NO_FATAL_FAILURE(load_and_change(image, 300000, 0x81));
    const std::vector<uint8_t> before = file_bytes(image);
    fault_inject(FaultOp::read, EIO, 1, 1);
    keys({'a', ' '});
    save_sectors();
    EXPECT_TRUE(error_shown("Error reading disk"));
    EXPECT_EQ(file_bytes(image), before) << "nothing written";
    fault_reset();
    watcher.screens_at_keys.clear();
    save_sectors();
    EXPECT_TRUE(watcher.screens_at_keys.empty()) << "no error box";
    const std::vector<uint8_t> saved = file_bytes(image);
    EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + 300000, ed.edit_buf));
    EXPECT_TRUE(dev.keys.empty());
}

// A write that fails half-way, and the chunk it failed in cannot be read
// back either: what the disk holds there is not known, so the next save of
// the loaded range is refused rather than made unchecked.
TEST_F(LoadSaveTest, ChunkThatCannotBeReadBackStopsTheNextSave) {
    crit_error_install();
    give_buffer(600000, 0);
    const std::string image = images.make_image("a.img", 1200);
    ASSERT_NO_FATAL_FAILURE(load_and_change(image, 600000, 0x42));
    fault_inject(FaultOp::write, EIO, 10, 1);
    on_transfer = [](const SectorTransfer& t) {
        if (t.write && t.result != 0) fault_inject(FaultOp::read, EIO, 1, 1);
    };
    keys({'a', 'a', ' '});
    save_sectors();
    ASSERT_TRUE(error_shown("Error writing disk"));
    EXPECT_TRUE(dev.keys.empty()) << "the write's question and the reading back's";
    on_transfer = nullptr;
    fault_reset();
    const std::vector<uint8_t> before = file_bytes(image);
    keys({' '});
    save_sectors();
    EXPECT_TRUE(error_shown("The disk changed since it was loaded"));
    EXPECT_EQ(file_bytes(image), before) << "nothing written";
    EXPECT_TRUE(dev.keys.empty());
}

// Under a file-size limit a save whose writes would reach past it writes
// nothing and says so; one that ends at the limit is made.
TEST_F(LoadSaveTest, FileSizeLimitRefusesTheSaveBeforeItWrites) {
    struct Case {
        int drive;
        int32_t start, length;
        bool fits;
    };
    const Case cases[] = {
        {0, 0, 8192, true},  {0, 0, 8193, false},   {0, 14, 1024, true},
        {0, 15, 1024, false}, {0, -1, 8192, true},  {2, 0, 512, false},
    };
    const std::string floppy = images.make_image("a.img", 200);
    set_drive(0, floppy);
    void (*before_xfsz)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limit = saved;
    limit.rlim_cur = 8192;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.drive) + ": " + std::to_string(c.start) + "+" +
                     std::to_string(c.length));
        const std::string image = c.drive == 0 ? floppy : disk;
        ed.disk_drive = int8_t(c.drive);
        ed.start_sector = c.start;
        ed.data_len = c.length;
        for (int32_t i = 0; i < c.length; i++) ed.edit_buf[i] = uint8_t(i * 7 + c.start);
        const std::vector<uint8_t> before = file_bytes(image);
        transfers.clear();
        watcher.screens_at_keys.clear();
        if (!c.fits) keys({' '});
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        save_sectors();
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        if (c.fits) {
            EXPECT_TRUE(watcher.screens_at_keys.empty()) << "no error box";
            EXPECT_NE(file_bytes(image), before);
        } else {
            EXPECT_TRUE(error_shown("Error writing disk"));
            EXPECT_EQ(file_bytes(image), before) << "nothing written";
            for (const RecordedTransfer& r : transfers) EXPECT_FALSE(r.transfer.write);
        }
        EXPECT_TRUE(dev.keys.empty());
        dev.keys.clear();
    }
    signal(SIGXFSZ, before_xfsz);
}

// A range from -1 on a floppy: an edit of sector -1's copy of sector 0,
// saved, is written into the other copy too, and the page shows it there.
TEST_F(LoadSaveTest, PageShowsTheOtherCopyOfSectorZeroAfterTheSave) {
    for (bool first_copy : {true, false}) {
        SCOPED_TRACE(first_copy);
        set_drive(0, images.make_image("a.img", 100));
        ed.disk_drive = 0;
        ed.start_sector = -1;
        ed.data_len = 1024;
        load_sectors();
        const int32_t edited = first_copy ? 5 : 512 + 5;
        const int32_t other = first_copy ? 512 + 5 : 5;
        ed.edit_buf[edited] = 'Q';
        draw_page();
        ASSERT_NE(ch_at(other % 80, other / 80), 'Q');
        save_sectors();
        EXPECT_EQ(ed.edit_buf[other], 'Q');
        EXPECT_EQ(ch_at(other % 80, other / 80), 'Q');
        EXPECT_EQ(ch_at(edited % 80, edited / 80), 'Q');
    }
}

// Loads 2048 bytes of drive A: (image, or a name of it), fills them with
// mark and saves them while another program holds the lock through the name
// `locked`: the save waits and writes nothing; once it lets go, the save is
// made, and the image holds mark up to the range's end and no further.
void expect_save_waits_for_the_lock_of(const std::string& locked, const std::string& image,
                                       uint8_t mark) {
    ed.disk_drive = 0;
    ed.start_sector = 0;
    ed.data_len = 2048;
    load_sectors();
    ASSERT_EQ(ed.data_len, 2048);
    for (int32_t i = 0; i < 2048; i++) ed.edit_buf[i] = mark;
    const std::vector<uint8_t> before = file_bytes(image);
    const int other = open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    std::atomic<bool> done{false};
    std::thread saver([&] {
        save_sectors();
        done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
        EXPECT_EQ(file_bytes(image), before) << "written under another program's lock";
        EXPECT_FALSE(done);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(flock(other, LOCK_UN), 0);
    saver.join();
    close(other);
    EXPECT_TRUE(done);
    EXPECT_EQ(file_bytes(image)[0], mark);
    EXPECT_EQ(file_bytes(image)[2047], mark);
    EXPECT_EQ(file_bytes(image)[2048], before[2048]);
}

// A save holds an advisory lock on the image: while another program holds
// one, the save waits and writes nothing; once it lets go, the save is made.
TEST_F(LoadSaveTest, SaveWaitsForTheImagesLock) {
    const std::string image = images.make_image("a.img", 100);
    set_drive(0, image);
    expect_save_waits_for_the_lock_of(image, image, 0xA5);
}

// A new image renamed over the old one's path after the save began to read
// the range for its check: the writes go to the file that was checked, and
// the new image stays as it came.
TEST_F(LoadSaveTest, ImageRenamedOverDuringTheSaveIsNotWritten) {
    const std::string image = images.make_image("a.img", 200);
    set_drive(0, image);
    ed.disk_drive = 0;
    ed.start_sector = 0;
    ed.data_len = 40000;
    load_sectors();
    for (int32_t i = 0; i < ed.data_len; i++) ed.edit_buf[i] = uint8_t(ed.edit_buf[i] ^ 0x3C);
    const std::string checked = images.path_of("checked.img");
    std::filesystem::create_hard_link(image, checked);
    const std::string fresh = images.make_image("new.img", 200, 5000);
    const std::vector<uint8_t> fresh_bytes = file_bytes(fresh);
    bool renamed = false;
    on_transfer = [&](const SectorTransfer& t) {
        if (t.write || renamed) return;
        std::filesystem::rename(fresh, image);
        renamed = true;
    };
    save_sectors();
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(watcher.screens_at_keys.empty()) << "no error box";
    EXPECT_EQ(file_bytes(image), fresh_bytes) << "the image the save did not check";
    const std::vector<uint8_t> saved = file_bytes(checked);
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 40000),
              std::vector<uint8_t>(ed.edit_buf, ed.edit_buf + 40000));
}

// A loop device over an image as the drive, and another program's change
// made through the image file between load and save. The device kept open
// by a third program keeps its own pages, which still hold the old bytes;
// yet the save's check sees the change.
// A loop device over image, detached again with disks; "" when the machine
// cannot give one (not root, no losetup, none free).
std::string loop_over(HostDisks& disks, const std::string& image) {
    if (geteuid() != 0 || find_tool("losetup").empty()) return "";
    return disks.attach(image);
}

TEST_F(LoadSaveTest, ChangeThroughTheImageBehindALoopDeviceIsSeen) {
    const std::string image = images.make_image("a.img", 200);
    HostDisks disks;
    const std::string loop = loop_over(disks, image);
    if (loop.empty()) GTEST_SKIP() << "needs root, losetup and a free loop device";
    struct Holder {
        int fd;
        ~Holder() { if (fd >= 0) close(fd); }
    } holder{open(loop.c_str(), O_RDONLY | O_CLOEXEC)};
    ASSERT_GE(holder.fd, 0);
    set_drive(0, loop);
    ed.disk_drive = 0;
    ed.start_sector = 0;
    ed.data_len = 40000;
    load_sectors();
    ASSERT_EQ(ed.data_len, 40000);
    ed.edit_buf[9] = 0x99;
    const uint8_t other[3] = {'x', 'y', 'z'};
    write_at(image, 30 * 512 + 7, other, 3);
    const std::vector<uint8_t> theirs = file_bytes(image);
    keys({' '});
    save_sectors();
    EXPECT_TRUE(error_shown("The disk changed since it was loaded"));
    EXPECT_EQ(file_bytes(image), theirs) << "nothing written";
}

// Two names of one disk, the image and a loop device over it: a save through
// either waits while another program holds the lock through the other.
TEST_F(LoadSaveTest, SaveWaitsForALockTakenThroughAnotherNameOfTheDisk) {
    const std::string image = images.make_image("a.img", 100);
    HostDisks disks;
    const std::string loop = loop_over(disks, image);
    if (loop.empty()) GTEST_SKIP() << "needs root, losetup and a free loop device";
    for (const bool through_loop : {false, true}) {
        SCOPED_TRACE(through_loop ? "saved through the loop device" : "saved through the image");
        set_drive(0, through_loop ? loop : image);
        expect_save_waits_for_the_lock_of(through_loop ? image : loop, image,
                                          through_loop ? 0x5A : 0xA5);
    }
}

// Above 65535 the packet form carries the whole sector number; the classic
// form refuses it and the load stops at once.
TEST_F(LoadSaveTest, StartAboveSixteenBits) {
    const std::string big = images.make_image("big.img", 70200, 0, 0);
    std::vector<uint8_t> data(128 * 512);
    for (int k = 0; k < 128; k++) fill_sector(&data[size_t(k) * 512], uint32_t(70000 + k));
    write_at(big, 70000ull * 512, data.data(), data.size());
    set_drive(0, big);
    ed.disk_drive = 0;
    ed.start_sector = 70000;

    ed.data_len = 65536;
    load_sectors();
    // A: holds no partitions: after the range its boot sector is read, for
    // the volume's serial number.
    EXPECT_EQ(moved(), (std::vector<std::string>{"r 70000+32", "r 70032+32", "r 70064+32",
                                                 "r 70096+32", "r 0+1"}));
    ASSERT_EQ(std::vector<uint8_t>(ed.edit_buf, ed.edit_buf + 65536), data);
    transfers.clear();
    save_sectors();
    // The check reads the range again in one piece.
    EXPECT_EQ(moved(), (std::vector<std::string>{"r 70000+128", "w 70000+64", "w 70064+64"}));

    dos_version_set(3);
    transfers.clear();
    keys({' ', ' '});
    errno = EBADF;
    load_sectors();
    EXPECT_TRUE(transfers.empty());
    EXPECT_EQ(ed.data_len, 0);
    EXPECT_EQ(errno, 0);
    EXPECT_TRUE(error_shown("Error reading disk"));
    ed.data_len = 65536;
    save_sectors();
    EXPECT_TRUE(transfers.empty());
    EXPECT_TRUE(error_shown("Error writing disk"));
    EXPECT_EQ(image_sector(big, 70000 - 65536), 0) << "nothing reached sector 4464";
}

// Every change of the percentage is written, and nothing else: a mark put
// over the number after a transfer is still there at the next one exactly
// when the percentage stayed the same.
TEST_F(LoadSaveTest, PercentageWrittenOnlyWhenItChanges) {
    set_drive(0, images.make_image("a.img", 4800));
    ed.disk_drive = 0;
    ed.start_sector = 0;
    give_buffer(150 * 16384, 150 * 16384);
    on_transfer = [](const SectorTransfer&) { screen_cells[(12 * 80 + 30) * 2] = '@'; };
    load_sectors();
    ASSERT_EQ(transfers.size(), 150u);
    int writes = 0;
    int previous = -1;
    for (size_t k = 0; k < transfers.size(); k++) {
        const std::string shown = window_row(transfers[k].screen, 20, 8, 40, 4).substr(10, 4);
        const int percent = int(k) * 100 / 150;
        if (percent != previous) {
            writes++;
            char want[16];
            std::snprintf(want, sizeof want, "%3i%%", percent);
            EXPECT_EQ(shown, want) << k;
        } else {
            EXPECT_EQ(shown[0], '@') << "written again at chunk " << k;
        }
        previous = percent;
    }
    EXPECT_EQ(writes, 100);
    EXPECT_EQ(ed.data_len, 150 * 16384);
}

// A read that fails in the first chunk, the second, the tail's whole sectors
// or the sector holding the range's last bytes: the range is cut back to what
// was read before it, nothing after it is read, the error shows, and the
// error number is cleared. The last sector of a floppy with a range running
// past the end keeps its 512 bytes.
TEST_F(LoadSaveTest, FailedReadShortensTheRange) {
    struct {
        uint32_t image_sectors;
        int32_t start, length, loaded;
        const char* failed;
    } cases[] = {
        {10, 0, 40000, 0, "r 0+32 failed"},
        {40, 0, 40000, 16384, "r 32+32 failed"},
        {70, 0, 40000, 32768, "r 64+14 failed"},
        {78, 0, 40000, 39936, "r 78+1 failed"},
        {2880, 2879, 600, 512, "r 2880+1 failed"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.failed);
        set_drive(0, images.make_image("short.img", c.image_sectors));
        ed.disk_drive = 0;
        ed.start_sector = c.start;
        ed.data_len = c.length;
        transfers.clear();
        watcher.screens_at_keys.clear();
        keys({' '});
        errno = EBADF;
        load_sectors();
        EXPECT_EQ(ed.data_len, c.loaded);
        EXPECT_EQ(errno, 0);
        ASSERT_FALSE(transfers.empty());
        EXPECT_EQ(describe(transfers.back().transfer), c.failed);
        EXPECT_TRUE(error_shown("Error reading disk"));
        EXPECT_TRUE(dev.keys.empty());
        EXPECT_EQ(ws.win_top, -1);
        if (c.loaded > 0) {
            EXPECT_EQ(sector_number(ed.edit_buf + c.loaded - 512), c.start + c.loaded / 512 - 1);
        }
        // The page is drawn with the new length: the filler starts after it.
        if (c.loaded < 2000) {
            EXPECT_EQ(ch_at(c.loaded % 80, c.loaded / 80), '-');
        } else {
            EXPECT_EQ(ch_at(0, 0), 254);
        }
    }
}

// A range whose last, partial sector lies past the end of the disk: the
// save writes the whole sectors before it and reports the one it cannot.
TEST_F(LoadSaveTest, SavePastTheEndKeepsTheWholeSectors) {
    const std::string img = images.make_image("short.img", 2880);
    set_drive(0, img);
    ed.disk_drive = 0;
    ed.start_sector = 2879;
    ed.data_len = 600;
    for (int i = 0; i < 600; i++) ed.edit_buf[i] = uint8_t(0xA5 ^ i);
    keys({' '});
    save_sectors();
    EXPECT_EQ(moved(), (std::vector<std::string>{"w 2879+1", "r 2880+1 failed"}));
    EXPECT_TRUE(error_shown("Error writing disk"));
    EXPECT_EQ(ws.win_top, -1);
    const std::vector<uint8_t> image = file_bytes(img);
    ASSERT_EQ(image.size(), 2880u * 512);
    EXPECT_EQ(std::memcmp(&image[2879 * 512], ed.edit_buf, 512), 0) << "sector 2879 written";
}

// A write that fails in the middle: the handler asks, Abort fails it, the
// save says so and stops; what was written stays written.
TEST_F(LoadSaveTest, FailedWriteStopsTheSave) {
    crit_error_install();
    ed.start_sector = 0;
    ed.data_len = 3 * 32768;
    fault_inject(FaultOp::write, EIO, 2, 1);
    keys({'a', ' '});
    save_sectors();
    EXPECT_EQ(moved(), (std::vector<std::string>{"w 0+64", "w 64+64 failed"}));
    EXPECT_TRUE(error_shown("Error writing disk"));
    EXPECT_NE(watcher.screens_at_keys.at(0).find("Retry or Abort (R/A) ?"), std::string::npos);
    EXPECT_EQ(ws.win_top, -1);
    EXPECT_TRUE(dev.keys.empty());
    EXPECT_EQ(image_sector(disk, 40 + 64), 40 + 64);
    EXPECT_EQ(image_sector(disk, 40 + 128), 40 + 128);
    std::vector<uint8_t> image = file_bytes(disk);
    EXPECT_EQ(std::memcmp(&image[40 * 512], ed.edit_buf, 32768), 0);
}

// The writes all went through, but the sync at the end fails: the handler
// asks, Abort, and the save reports the failed write.
TEST_F(LoadSaveTest, FailedSyncFailsTheSave) {
    crit_error_install();
    ed.start_sector = 0;
    ed.data_len = 3 * 32768;
    fault_inject(FaultOp::sync, EIO, 1, -1);
    keys({'a', ' '});
    save_sectors();
    EXPECT_EQ(moved(), (std::vector<std::string>{"w 0+64", "w 64+64", "w 128+64"}));
    const std::string& question = watcher.screens_at_keys.at(0);
    EXPECT_NE(question.find("Disk error 10 on drive C:"), std::string::npos);
    EXPECT_NE(question.find("Retry or Abort (R/A) ?"), std::string::npos);
    EXPECT_TRUE(error_shown("Error writing disk"));
    EXPECT_EQ(ws.win_top, -1);
    EXPECT_TRUE(dev.keys.empty());

    // The same with Retry, once the sync goes through: the save succeeds.
    watcher.screens_at_keys.clear();
    fault_inject(FaultOp::sync, EIO, 1, 1);
    keys({'r'});
    save_sectors();
    EXPECT_EQ(watcher.screens_at_keys.size(), 1u) << "one question and no error box";
    EXPECT_FALSE(error_shown("Error writing disk"));
    EXPECT_TRUE(dev.keys.empty());
}

// A new image renamed over the old one between two loads is what the second
// load reads.
TEST_F(LoadSaveTest, ImageReplacedBetweenLoadsIsSeen) {
    const std::string image = images.make_image("a.img", 200);
    set_drive(0, image);
    ed.disk_drive = 0;
    ed.start_sector = 10;
    ed.data_len = 40000;
    load_sectors();
    EXPECT_EQ(sector_number(ed.edit_buf + 39 * 512), 49);
    std::filesystem::rename(images.make_image("new.img", 200, 5000), image);
    load_sectors();
    EXPECT_EQ(sector_number(ed.edit_buf), 5010);
    EXPECT_EQ(sector_number(ed.edit_buf + 39 * 512), 5049);
}

// A read that fails in the middle of the load, Retry once a repaired image
// is in place: the image is opened again, and the rest of the range comes
// from the new one.
TEST_F(LoadSaveTest, RetryAfterAFailedReadOpensTheImageAgain) {
    crit_error_install();
    const std::string image = images.make_image("a.img", 200);
    set_drive(0, image);
    ed.disk_drive = 0;
    ed.start_sector = 0;
    ed.data_len = 40000;
    fault_inject(FaultOp::read, EIO, 2, 1);
    watcher.before_next_key = [&] {
        std::filesystem::rename(images.make_image("repaired.img", 200, 7000), image);
    };
    keys({'r'});
    load_sectors();
    EXPECT_NE(watcher.screens_at_keys.at(0).find("Disk error 11 on drive A:"), std::string::npos);
    EXPECT_EQ(ed.data_len, 40000);
    EXPECT_EQ(fault_count(FaultOp::open), 2);
    EXPECT_EQ(sector_number(ed.edit_buf + 31 * 512), 31) << "the first chunk, from the old image";
    EXPECT_EQ(sector_number(ed.edit_buf + 32 * 512), 7032) << "the second, from the repaired one";
    EXPECT_EQ(sector_number(ed.edit_buf + 77 * 512), 7077);
    EXPECT_TRUE(dev.keys.empty());
}

// A write-protected image: every write fails, the handler asks, Abort.
TEST_F(LoadSaveTest, SaveToAReadOnlyImage) {
    crit_error_install();
    const std::vector<uint8_t> before = file_bytes(disk);
    ed.start_sector = 3;
    ed.data_len = 1000;
    fault_inject(FaultOp::write, EROFS, 1, -1);
    keys({'a', ' '});
    save_sectors();
    EXPECT_NE(watcher.screens_at_keys.at(0).find("Disk error 0 on drive C:"), std::string::npos);
    EXPECT_TRUE(error_shown("Error writing disk"));
    EXPECT_EQ(file_bytes(disk), before);
    EXPECT_EQ(ws.win_top, -1);
}

// A drive without its disk: Retry after the disk is in reads it; Abort fails.
TEST_F(LoadSaveTest, MissingImageRetryAndAbort) {
    crit_error_install();
    set_drive(0, images.path_of("late.img"));
    ed.disk_drive = 0;
    ed.start_sector = 3;
    ed.data_len = 1000;
    watcher.before_next_key = [this] { images.make_image("late.img", 40); };
    keys({'r'});
    load_sectors();
    EXPECT_NE(watcher.screens_at_keys.at(0).find("Disk error 2 on drive A:"), std::string::npos);
    EXPECT_EQ(ed.data_len, 1000);
    EXPECT_EQ(sector_number(ed.edit_buf), 3);
    EXPECT_EQ(sector_number(ed.edit_buf + 512), 4);
    EXPECT_EQ(ed.edit_buf[1000], uint8_t(1000 * 7 + 3)) << "488 bytes of sector 4 only";

    // The image removed while the program runs: the drive is without its disk.
    std::filesystem::remove(images.path_of("late.img"));
    watcher.screens_at_keys.clear();
    keys({'a', ' '});
    errno = EBADF;
    load_sectors();
    EXPECT_NE(watcher.screens_at_keys.at(0).find("Retry or Abort (R/A) ?"), std::string::npos);
    EXPECT_TRUE(error_shown("Error reading disk"));
    EXPECT_EQ(ed.data_len, 0);
    EXPECT_EQ(errno, 0);
    EXPECT_TRUE(dev.keys.empty());
}

// A FIFO as the drive: no disk in it. The load asks about the drive at
// once, as for a missing image, and Abort ends it; nothing waits for a
// writer.
TEST_F(LoadSaveTest, FifoAsTheDriveIsADriveWithoutItsDisk) {
    crit_error_install();
    const std::string fifo = images.path_of("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    set_drive(2, fifo);
    ed.start_sector = 0;
    ed.data_len = 1024;
    FailIfItWaits guard(10);
    keys({'a', ' '});
    load_sectors();
    ASSERT_FALSE(watcher.screens_at_keys.empty());
    EXPECT_NE(watcher.screens_at_keys[0].find("Disk error 2 on drive C:"), std::string::npos);
    EXPECT_NE(watcher.screens_at_keys[0].find("Retry or Abort (R/A) ?"), std::string::npos);
    EXPECT_TRUE(error_shown("Error reading disk"));
    EXPECT_EQ(ed.data_len, 0);
    EXPECT_TRUE(dev.keys.empty());
    EXPECT_EQ(ws.win_top, -1);
}

} // namespace
