// TRELVOX.COM with an XMS driver loaded (HimemX, and JemmEx, which runs DOS
// in virtual-8086 mode): the edit buffer is the driver's extended memory
// block, so a whole 1.44 MB floppy is one range. Every access to the buffer
// is a move of the driver's: the pages, the searches over its windows, the
// bytes typed, the import and export, the load and the save with its check.
// The floppy is compared byte for byte on the host afterwards. And the block
// comes back on every end, so each run finds the same capacity.
#include "testing/dos/dos_fixture.h"
#include "testing/dos/golden_screens.h"
#include "testing/scenario_steps.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>

namespace {

constexpr int32_t floppy_bytes = 1474560;

struct Driver {
    const char* name;
    const char* path; // beside the FreeDOS floppy
};

void PrintTo(const Driver& d, std::ostream* os) { *os << d.name; }

const Driver drivers[] = {{"HimemX", "himemx/HIMEMX.EXE"}, {"JemmEx", "jemm/JEMMEX.EXE"}};

// Marks the test searches for and types over, each at a known position.
struct Mark {
    const char* text;
    int32_t at;
};
// Over the first 64 KB boundary of the buffer (and of the search's windows).
constexpr Mark span_64k = {"SPAN64K", 65533};
// Typing starts right after these: across the third 64 KB boundary, across
// the boundary of pages 299 and 300, and the import's place 4 KB before the
// end of what 100 KB leave.
constexpr Mark type_64k = {"TYPE64K", 196606 - 7};
constexpr Mark type_page = {"TYPEPAGE", 599998 - 8};
constexpr Mark import_here = {"IMPORTHERE", floppy_bytes - 102400 - 4096 - 10};
constexpr int32_t import_len = 102400;

class XmsDos : public DosTest, public ::testing::WithParamInterface<Driver> {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        if (IsSkipped()) return;
        setup.xms_driver = beside_freedos(GetParam().path);
        if (!std::filesystem::exists(setup.xms_driver)) GTEST_SKIP() << "no XMS driver at " << setup.xms_driver;
        setup.memory_mb = 16;
    }

    // Each sector carries its number ("SEC00042" at its byte 256), over a
    // formatted floppy, so that DOS reads it as a 1.44 MB disk.
    std::vector<uint8_t> numbered_floppy(const std::string& path) {
        EXPECT_EQ(make_floppy(path, 1440, "DATA"), "");
        std::vector<uint8_t> img = file_bytes(path);
        for (int32_t s = 0; s < floppy_bytes / 512; s++) {
            char mark[9];
            std::snprintf(mark, sizeof mark, "SEC%05d", static_cast<int>(s));
            std::memcpy(img.data() + s * 512 + 256, mark, 8);
        }
        for (const Mark& m : {span_64k, type_64k, type_page, import_here})
            std::memcpy(img.data() + m.at, m.text, std::strlen(m.text));
        write_host_file(path, std::string(img.begin(), img.end()));
        return img;
    }

    // The status screen's line for the cursor's position.
    void position_is(int32_t pos) {
        machine->press('h');
        ASSERT_TRUE(machine->wait_for("Data position  : " + std::to_string(pos) + " "));
        machine->press(K_ESC);
        ASSERT_TRUE(machine->wait_gone("Help screen"));
    }

    // f, the text, Enter: the cursor lands right after the match.
    void find(const std::string& text, int32_t after) {
        machine->press('f');
        ASSERT_TRUE(machine->wait_for("Enter string to find"));
        machine->type(text);
        machine->press(K_ENTER);
        ASSERT_TRUE(machine->wait_gone("Enter string to find"));
        position_is(after);
    }

    // The import or export dialog, and its end.
    void transfer(char command, const std::string& name, int32_t count) {
        file_transfer(*machine, command, name, std::to_string(count));
        ASSERT_TRUE(machine->wait_gone(command == 'a' ? "Enter number of bytes to write"
                                                      : "Enter length of file to load"));
    }

    // The range dialog: drive B:, sector 0, the length.
    void range(int32_t length) {
        machine->press('n');
        ASSERT_TRUE(machine->wait_for("Enter drive (A-Z)"));
        machine->type("b0");
        machine->press(K_ENTER);
        machine->type(std::to_string(length));
        machine->press(K_ENTER);
    }
};

// The whole floppy in one range, with every kind of access to the buffer,
// at its first and last bytes, over 64 KB boundaries and page boundaries,
// at odd positions and with odd counts.
TEST_P(XmsDos, WholeFloppyEditedInOneRange) {
    const std::string floppy = dir + "/b.img";
    const std::vector<uint8_t> original = numbered_floppy(floppy);
    std::string in(import_len, '\0');
    for (int32_t i = 0; i < import_len; i++) in[i] = static_cast<char>(i * 13 + 5);
    make_c_drive({"TRELVOX.COM"}, {"@ECHO OFF", "TRELVOX B 0 1474560", "ECHO DONE-MARK"});
    write_host_file(dir + "/IN.BIN", in);
    ASSERT_EQ(put_file(mtools_image(hard_disk, true), dir + "/IN.BIN", "::IN.BIN"), "");
    boot(floppy);

    ASSERT_TRUE(machine->shows(golden_page({original.begin(), original.begin() + 2000})));
    machine->press(K_END);
    const int32_t last_page = floppy_bytes / 2000 * 2000;
    ASSERT_TRUE(machine->shows(golden_page({original.begin() + last_page, original.end()})));
    position_is(floppy_bytes - 1);

    machine->press(K_HOME);
    find("SEC00000", 256 + 8);
    find(span_64k.text, span_64k.at + 7);
    find("SEC02879", 2879 * 512 + 256 + 8);

    machine->press(K_HOME);
    find(type_64k.text, 196606);
    type_over(*machine, "WXYZ");
    find(type_page.text, 599998);
    type_over(*machine, "wxyz");
    position_is(600002);

    find(import_here.text, floppy_bytes - import_len - 4096);
    transfer('r', "IN.BIN", import_len);
    position_is(floppy_bytes - import_len - 4096);
    transfer('a', "OUT.BIN", import_len);

    ASSERT_NO_FATAL_FAILURE(save_the_range(*machine));
    quit_and_shut_down();

    std::vector<uint8_t> want = original;
    std::memcpy(want.data() + 196606, "WXYZ", 4);
    std::memcpy(want.data() + 599998, "wxyz", 4);
    std::memcpy(want.data() + floppy_bytes - import_len - 4096, in.data(), import_len);
    ASSERT_NO_FATAL_FAILURE(expect_floppy_bytes(file_bytes(floppy), want));

    ASSERT_EQ(mtools("mcopy", mtools_image(hard_disk, true), "::OUT.BIN " + dir + "/OUT.BIN"), 0);
    const std::vector<uint8_t> out = file_bytes(dir + "/OUT.BIN");
    EXPECT_TRUE(out == std::vector<uint8_t>(in.begin(), in.end()))
        << "the export is not the imported bytes (" << out.size() << " bytes)";
}

// From sector -1 of the floppy, which shows its sector 0 twice, to a last
// sector cut short at an odd length: an edit of the second copy of sector
// 0 and of the range's very last byte reach the floppy, and nothing else.
TEST_P(XmsDos, MasterBootSectorAndACutShortLastSector) {
    const std::string floppy = dir + "/b.img";
    const std::vector<uint8_t> original = numbered_floppy(floppy);
    const int32_t length = 512 + floppy_bytes - 101;
    make_c_drive({"TRELVOX.COM"}, {"@ECHO OFF", "TRELVOX B -1 " + std::to_string(length), "ECHO DONE-MARK"});
    boot(floppy);
    std::vector<uint8_t> shown(2000);
    std::memcpy(shown.data(), original.data(), 512);
    std::memcpy(shown.data() + 512, original.data(), 1488);
    ASSERT_TRUE(machine->shows(golden_page(shown)));
    for (int i = 0; i < 10; i++) machine->press(K_DOWN);
    for (int i = 0; i < 12; i++) machine->press(K_RIGHT);
    type_over(*machine, "S");
    machine->press(K_END);
    position_is(length - 1);
    type_over(*machine, "E");
    ASSERT_NO_FATAL_FAILURE(save_the_range(*machine));
    quit_and_shut_down();

    std::vector<uint8_t> want = original;
    want[300] = 'S';
    want[length - 1 - 512] = 'E';
    expect_floppy_bytes(file_bytes(floppy), want);
}

// Ten runs in a row, between programs that take the whole block and end
// without giving it back (by exit and by abort): each run of TRELVOX takes
// the same length and refuses one byte more, and each of those programs
// finds the same size.
TEST_P(XmsDos, EveryEndGivesTheBlockBack) {
    std::vector<std::string> run = {"@ECHO OFF", "XMSTAKE", "PAUSE"};
    constexpr int runs = 10;
    for (int i = 0; i < runs; i++) {
        run.push_back("TRELVOX");
        run.push_back(i % 2 == 0 ? "XMSTAKE >> FREE.TXT" : "XMSTAKE A >> FREE.TXT");
    }
    run.push_back("ECHO DONE-MARK");
    make_c_drive({"TRELVOX.COM", "XMSTAKE.COM"}, run);
    boot();

    ASSERT_TRUE(machine->wait_for(" TAKEN"));
    std::smatch m;
    const std::string first = machine->screen_text();
    ASSERT_TRUE(std::regex_search(first, m, std::regex("FAR FREE ([0-9]+) TAKEN"))) << first;
    const int32_t capacity = std::stoi(m[1]);
    EXPECT_GT(capacity, floppy_bytes);
    machine->press(' ');

    for (int i = 0; i < runs; i++) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        ASSERT_TRUE(machine->wait_for("T R E L V O X"));
        machine->press(' ');
        ASSERT_TRUE(machine->wait_gone("T R E L V O X"));
        range(capacity + 1);
        ASSERT_TRUE(machine->wait_for("Not enough memory for that size"));
        machine->press(' ');
        ASSERT_TRUE(machine->wait_gone("Not enough memory for that size"));
        range(capacity);
        ASSERT_TRUE(machine->wait_gone("Enter disk space"));
        machine->press('h');
        ASSERT_TRUE(machine->wait_for("Total length   : " + std::to_string(capacity) + " "));
        machine->press(K_ESC);
        ASSERT_TRUE(machine->wait_gone("Help screen"));
        quit_program();
    }
    ASSERT_TRUE(machine->wait_for("DONE-MARK"));
    shut_down();

    std::string free_text;
    ASSERT_EQ(mtools("mtype", mtools_image(hard_disk, true), "::FREE.TXT", &free_text), 0);
    std::string want;
    for (int i = 0; i < runs; i++) want += "FAR FREE " + std::to_string(capacity) + " TAKEN\r\n";
    EXPECT_EQ(free_text, want);
}

INSTANTIATE_TEST_SUITE_P(Drivers, XmsDos, ::testing::ValuesIn(drivers),
                         [](const ::testing::TestParamInfo<Driver>& info) { return info.param.name; });

} // namespace
