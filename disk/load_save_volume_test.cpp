// A floppy swapped for another between the load and the save: the range may
// read the same on both (two floppies formatted alike hold the same FAT), so
// the save also compares the volume's serial number and label, which the
// load kept from the boot sector. The images are made by mkfs.fat, A: is an
// image file, and the swap is another image renamed over its path.
#include "disk/load_save.h"

#include "core/editor_state.h"
#include "pc/linux/fault.h"
#include "testing/disk_fixture.h"
#include "testing/find_tool.h"
#include "ui/crit_error.h"
#include "ui/window_stack.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// "R bios" for the master boot sector, "r 1+1" for logical sector 1, "w ..."
// for writes.
std::string describe(const SectorTransfer& t) {
    if (t.service == SectorService::bios) return t.write ? "W bios" : "R bios";
    return std::string(t.write ? "w " : "r ") + std::to_string(t.first) + "+" + std::to_string(t.count);
}

class VolumeCheckTest : public DiskTest {
  protected:
    void SetUp() override {
        DiskTest::SetUp();
        mkfs = find_tool("mkfs.fat");
        if (mkfs.empty()) GTEST_SKIP() << "needs mkfs.fat (dosfstools)";
        give_buffer(65536, 0);
        ed.disk_drive = 0;
        floppy = images.path_of("a.img");
        set_drive(0, floppy);
    }

    // An image at name, formatted by mkfs.fat with options (kilobytes large).
    std::string format(const std::string& name, const std::string& options, int kilobytes) {
        const std::string path = images.path_of(name);
        std::filesystem::remove(path);
        const std::string command = mkfs + " -C " + options + " '" + path + "' " +
                                    std::to_string(kilobytes) + " > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    std::vector<std::string> moved() const {
        std::vector<std::string> v;
        for (const RecordedTransfer& r : transfers) v.push_back(describe(r.transfer));
        return v;
    }

    void load(int32_t start, int32_t length) {
        ed.start_sector = start;
        ed.data_len = length;
        transfers.clear();
        load_sectors();
        ASSERT_EQ(ed.data_len, length);
    }

    // The save, with a key ready for the error box it may show.
    void save() {
        transfers.clear();
        watcher.screens_at_keys.clear();
        dev.keys.clear();
        keys({' '});
        save_sectors();
    }
    bool saved_without_a_word() const { return watcher.screens_at_keys.empty(); }

    std::string mkfs;
    std::string floppy; // the image in A:
};

struct SwapCase {
    const char* name;
    std::string format_x, format_y; // mkfs.fat's options for the disk loaded and the one put in
    int kilobytes;
    bool without_record;            // both boot sectors lose their extended boot record
    int32_t start, length;          // the range loaded
    bool refused;
    std::vector<std::string> load, save; // the transfers of each
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

const std::string floppy_x = "-F 12 -i 11111111 -n SAME";
const SwapCase swap_cases[] = {
    {"OtherSerial", floppy_x, "-F 12 -i 22222222 -n SAME", 1440, false, 1, 512, true,
     {"r 1+1", "r 0+1"}, {"r 0+1", "r 1+1"}},
    {"SameSerialAndLabel", floppy_x, floppy_x, 1440, false, 1, 512, false,
     {"r 1+1", "r 0+1"}, {"r 0+1", "r 1+1", "w 1+1"}},
    {"OtherLabel", floppy_x, "-F 12 -i 11111111 -n OTHER", 1440, false, 1, 512, true,
     {"r 1+1", "r 0+1"}, {"r 0+1", "r 1+1"}},
    // Nothing names the volume: the range alone is compared, and it is the same.
    {"NoExtendedBootRecord", floppy_x, "-F 12 -i 22222222 -n SAME", 1440, true, 1, 512, false,
     {"r 1+1", "r 0+1"}, {"r 1+1", "w 1+1"}},
    // A FAT32 volume holds the record further on; sector 32 is its first FAT's.
    {"Fat32OtherSerial", "-F 32 -s 1 -i 11111111", "-F 32 -s 1 -i 22222222", 34000, false, 32,
     512, true, {"r 32+1", "r 0+1"}, {"r 0+1", "r 32+1"}},
    {"Fat32SameSerial", "-F 32 -s 1 -i 11111111", "-F 32 -s 1 -i 11111111", 34000, false, 32,
     512, false, {"r 32+1", "r 0+1"}, {"r 0+1", "r 32+1", "w 32+1"}},
    // The range holds the boot sector's first bytes only, which are the same
    // on both: the sector read for the range names the volume, and is read
    // once, at the load and at the save alike.
    {"RangeInTheBootSector", floppy_x, "-F 12 -i 22222222 -n SAME", 1440, false, 0, 16, true,
     {"r 0+1"}, {"r 0+1"}},
    {"RangeFromMinusOne", floppy_x, "-F 12 -i 22222222 -n SAME", 1440, false, -1, 16, true,
     {"R bios"}, {"R bios"}},
};

class SwappedDisk : public VolumeCheckTest, public testing::WithParamInterface<SwapCase> {};

// Load a range of disk X, put disk Y in its place, edit, save: refused with
// Y unchanged where Y is another volume, saved where nothing tells them apart.
TEST_P(SwappedDisk, IsAnotherVolume) {
    const SwapCase& c = GetParam();
    format("a.img", c.format_x, c.kilobytes);
    const std::string y = format("y.img", c.format_y, c.kilobytes);
    if (c.without_record) {
        const uint8_t none = 0;
        write_at(floppy, 0x26, &none, 1);
        write_at(y, 0x26, &none, 1);
    }
    ASSERT_NO_FATAL_FAILURE(load(c.start, c.length));
    EXPECT_EQ(moved(), c.load);
    std::filesystem::rename(y, floppy);
    const std::vector<uint8_t> before = file_bytes(floppy);
    ed.edit_buf[5] = uint8_t(ed.edit_buf[5] ^ 0xFF);
    save();
    EXPECT_EQ(moved(), c.save);
    if (c.refused) {
        EXPECT_TRUE(error_shown("The disk changed since it was loaded"));
        EXPECT_EQ(file_bytes(floppy), before) << "nothing written";
    } else {
        EXPECT_TRUE(saved_without_a_word());
        std::vector<uint8_t> want = before;
        want[size_t(c.start < 0 ? 0 : c.start) * 512 + 5] = ed.edit_buf[5];
        EXPECT_EQ(file_bytes(floppy), want);
    }
    EXPECT_EQ(ws.win_top, -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SwappedDisk, testing::ValuesIn(swap_cases),
                         [](const testing::TestParamInfo<SwapCase>& info) { return info.param.name; });

// A save that writes a new serial number into the boot sector: the volume is
// then the one it names, so the next save of the loaded range goes through,
// and so does one after it. The boot sector saved as the range loaded, as
// sector -1 of a range from -1, or as another range set after loading the FAT.
TEST_F(VolumeCheckTest, NewSerialNumberSavedIsTheVolumeFromThen) {
    struct Case {
        const char* name;
        int32_t start, length; // the range loaded
        bool other_range;      // the boot sector saved as a range of its own
    };
    const Case cases[] = {{"boot sector", 0, 512, false},
                          {"from -1", -1, 1024, false},
                          {"FAT, then the boot sector", 1, 512, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        format("a.img", floppy_x, 1440);
        ASSERT_NO_FATAL_FAILURE(load(c.start, c.length));
        const std::vector<uint8_t> loaded(ed.edit_buf, ed.edit_buf + c.length);
        std::vector<uint8_t> boot = file_bytes(floppy);
        boot.resize(512);
        boot[0x27] = 0x99;
        if (c.other_range) {
            std::memcpy(ed.edit_buf, boot.data(), 512);
            ed.start_sector = 0;
            save();
            EXPECT_TRUE(saved_without_a_word());
            std::memcpy(ed.edit_buf, loaded.data(), 512);
            ed.start_sector = c.start;
        } else {
            ed.edit_buf[0x27] = 0x99;
        }
        save();
        EXPECT_TRUE(saved_without_a_word()) << watcher.screens_at_keys.size();
        ed.edit_buf[c.length - 1] = 'Z';
        save();
        EXPECT_TRUE(saved_without_a_word());
        const std::vector<uint8_t> disk = file_bytes(floppy);
        EXPECT_EQ(disk[0x27], 0x99);
        EXPECT_EQ(disk[c.start < 0 ? 511 : size_t(c.start) * 512 + 511], 'Z');
    }
}

// A boot sector that cannot be read at the load: Abort, the load goes on and
// keeps no volume, and the save compares the range as before, reading no
// boot sector.
TEST_F(VolumeCheckTest, BootSectorUnreadableAtTheLoad) {
    crit_error_install();
    format("a.img", floppy_x, 1440);
    fault_inject(FaultOp::read, EIO, 2, 1);
    keys({'a'});
    ASSERT_NO_FATAL_FAILURE(load(1, 512));
    EXPECT_EQ(moved(), (std::vector<std::string>{"r 1+1", "r 0+1"}));
    EXPECT_TRUE(dev.keys.empty()) << "the question answered";
    EXPECT_FALSE(error_shown("Error reading disk"));
    fault_reset();
    ed.edit_buf[5] = 'Z';
    save();
    EXPECT_TRUE(saved_without_a_word());
    EXPECT_EQ(moved(), (std::vector<std::string>{"r 1+1", "w 1+1"}));
    EXPECT_EQ(file_bytes(floppy)[512 + 5], 'Z');
}

// The save's read of the boot sector fails: Abort, "Error reading disk" and
// nothing written; that says nothing of the disk, so the next save, the disk
// readable again, is made.
TEST_F(VolumeCheckTest, BootSectorUnreadableAtTheSave) {
    crit_error_install();
    format("a.img", floppy_x, 1440);
    ASSERT_NO_FATAL_FAILURE(load(1, 512));
    ed.edit_buf[5] = 'Z';
    const std::vector<uint8_t> before = file_bytes(floppy);
    fault_inject(FaultOp::read, EIO, 1, 1);
    transfers.clear();
    watcher.screens_at_keys.clear();
    keys({'a', ' '});
    save_sectors();
    EXPECT_EQ(moved(), std::vector<std::string>{"r 0+1"});
    EXPECT_TRUE(error_shown("Error reading disk"));
    EXPECT_TRUE(dev.keys.empty()) << "the question and the error box";
    EXPECT_EQ(file_bytes(floppy), before) << "nothing written";
    fault_reset();
    save();
    EXPECT_TRUE(saved_without_a_word());
    EXPECT_EQ(file_bytes(floppy)[512 + 5], 'Z');
}

} // namespace
