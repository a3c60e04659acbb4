// What a user does with trelvox on either platform, written once and run on
// both machines: the Linux build in a tmux pane and TRELVOX.COM under
// FreeDOS in QEMU. Each scenario drives the real program through the
// machine's screen and checks the disks and files on the host afterwards.
// What only one platform has (the terminal's signals and locales, INT 24h,
// the 40-column screen, the speaker port) is tested on its own elsewhere.
#include "testing/scenarios/scenario_machine.h"

#include "testing/dos/dos_disks.h"
#include "testing/dos/golden_screens.h"
#include "testing/scenario_steps.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Platform {
    const char* name;
    std::function<std::unique_ptr<ScenarioMachine>()> make;
    // Whether the machine makes the run's read-only files read-only for the
    // program: DOS's attribute does; on Linux the tests run as root, whom no
    // file mode stops.
    bool read_only_marks;
};

void PrintTo(const Platform& p, std::ostream* os) { *os << p.name; }

class Scenario : public ::testing::TestWithParam<Platform> {
  protected:
    void SetUp() override {
        machine = GetParam().make();
        if (const std::string why = machine->unavailable(); !why.empty()) GTEST_SKIP() << why;
    }

    // Starts the run; the test stops at once when the program did not start.
    ScreenDriver& start(const ScenarioRun& run) {
        screen = machine->start(run);
        if (screen == nullptr) throw std::runtime_error("the program did not start");
        return *screen;
    }

    // Started without a range: the splash, and a key takes it away.
    static void past_the_splash(ScreenDriver& s) {
        ASSERT_TRUE(s.wait_for("T R E L V O X"));
        s.press(' ');
        ASSERT_TRUE(s.wait_gone("T R E L V O X"));
    }

    // q, the question, y, and the program has ended as it should.
    void quit() {
        screen->press('q');
        ASSERT_TRUE(screen->wait_for("Are you sure you want to quit (Y/N) :"));
        screen->press('y');
        ASSERT_TRUE(machine->ended());
    }

    // A 1.44 MB floppy image in the machine's scratch directory, with bytes
    // put at sector `first` on.
    std::string floppy(const std::vector<uint8_t>& bytes, int first) {
        const std::string path = machine->scratch() + "/b.img";
        EXPECT_EQ(make_floppy_holding(path, bytes, first), "");
        return path;
    }

    std::unique_ptr<ScenarioMachine> machine;
    ScreenDriver* screen = nullptr;
};

TEST_P(Scenario, SplashThenQuitGivesTheScreenBack) {
    ScreenDriver& s = start({});
    ASSERT_TRUE(s.wait_for("T R E L V O X"));
    EXPECT_TRUE(s.shows_golden("splash"));
    s.press(' ');
    ASSERT_TRUE(s.wait_gone("T R E L V O X"));
    s.press('q');
    ASSERT_TRUE(s.wait_for("Are you sure you want to quit (Y/N) :"));
    // n keeps the program going and takes the question away.
    s.press('n');
    ASSERT_TRUE(s.wait_gone("Are you sure"));
    quit();
}

// The help text read at start-up: on Linux the build's, not installed, from
// a current directory without a help file; on DOS TVHELP.TXT in the current
// directory, beside TRELVOX.COM.
TEST_P(Scenario, HelpScreenTwoShowsTheHelpText) {
    ScreenDriver& s = start({});
    ASSERT_NO_FATAL_FAILURE(past_the_splash(s));
    expect_help_screen_2(s, machine->help_source());
    ASSERT_FALSE(HasFatalFailure());
    quit();
}

// Sectors 40 and 41 of the floppy in B:: TRELVOX B 40 1000 shows them as the
// rooms draw them, and bytes typed over the first and the last, partial
// sector, one of them where a search left the cursor, are saved, and
// nothing else: not the bytes of the last sector past the range.
TEST_P(Scenario, PageOfTheFloppyInBAndTheTypedBytesSaved) {
    const std::vector<uint8_t> sectors = floppy_page_sectors();
    const std::string image = floppy(sectors, floppy_page_sector);
    const std::vector<uint8_t> before = file_bytes(image);
    ScreenDriver& s = start({.args = floppy_page_args, .floppy_b = image});
    edit_and_save_the_floppy_page(s, golden_page({sectors.begin(), sectors.begin() + 1000}));
    ASSERT_FALSE(HasFatalFailure());
    quit();
    expect_the_floppy_page_edits_saved(before, file_bytes(image));
}

// A byte stamped past the end of the empty buffer: the error box, and any
// key takes it away.
TEST_P(Scenario, ErrorBoxOfAStampPastTheData) {
    ScreenDriver& s = start({});
    ASSERT_NO_FATAL_FAILURE(past_the_splash(s));
    s.press(' ');
    ASSERT_TRUE(s.wait_for("Cannot increase file size with TRELVOX"));
    EXPECT_TRUE(s.shows_golden("error_box"));
    s.press(' ');
    ASSERT_TRUE(s.wait_gone("Cannot increase file size"));
    quit();
}

// B: is a drive without its disk. The file browser's search there asks
// Retry or Abort; R asks again, another key does nothing, A gives up. The
// open of B:\BIN_FILE asks too, and after Abort it fails with "No such file
// or directory".
TEST_P(Scenario, RetryOrAbortOnADriveWithoutItsDisk) {
    ScreenDriver& s = start({});
    ASSERT_NO_FATAL_FAILURE(past_the_splash(s));
    ASSERT_NO_FATAL_FAILURE(browse_with_mask(s, "B:\\*.*"));
    ASSERT_TRUE(s.wait_for("Retry or Abort (R/A) ?"));
    ASSERT_TRUE(s.wait_for(" on drive B: "));
    s.press('x');
    s.press('r');
    ASSERT_TRUE(s.wait_for("Retry or Abort (R/A) ?"));
    s.press('a');
    ASSERT_TRUE(s.wait_gone("Retry or Abort (R/A) ?"));

    s.press(K_ENTER);
    ASSERT_TRUE(s.wait_for("Enter length of file to load"));
    s.type("10");
    s.press(K_ENTER);
    ASSERT_TRUE(s.wait_for("Retry or Abort (R/A) ?"));
    s.press('a');
    ASSERT_TRUE(s.wait_for("No such file or directory"));
    ASSERT_TRUE(s.wait_for("  TRELVOX error:"));
    s.press(' ');
    ASSERT_TRUE(s.wait_gone("No such file or directory"));
    quit();
}

// A directory listed by the file browser with the details of its files, one
// of them imported into the buffer at the cursor, and bytes exported to a
// new file, read back on the host.
TEST_P(Scenario, BrowserImportAndExport) {
    std::vector<uint8_t> range(2048);
    for (size_t i = 0; i < range.size(); i++) range[i] = static_cast<uint8_t>('a' + i % 26);
    const std::string image = floppy(range, 0);
    const std::vector<uint8_t> disk_before = file_bytes(image);
    std::string in_bin;
    for (int i = 0; i < 300; i++) in_bin += static_cast<char>(255 - i);
    ScreenDriver& s = start({.args = "B 0 2048",
                             .floppy_b = image,
                             .files = {{"FILES/IN.BIN", in_bin}, {"FILES/NOTES.TXT", std::string(1234, 'n')}},
                             .times = {{"FILES/IN.BIN", "2023-05-17 14:30:22"},
                                       {"FILES/NOTES.TXT", "2019-11-03 08:07:06"}},
                             .read_only = {"FILES/NOTES.TXT"}});
    ASSERT_TRUE(s.shows(golden_page(range)));

    ASSERT_NO_FATAL_FAILURE(browse_with_mask(s, "FILES\\*.*"));
    ASSERT_TRUE(s.wait_for("NOTES.TXT"));
    // The box lists the two names in the directory's order, the first one
    // highlighted; the details are the highlighted file's.
    const bool in_first = s.at(12, 7, 12) == "IN.BIN      ";
    EXPECT_EQ(s.at(12, in_first ? 7 : 8, 12), "IN.BIN      ") << s.text();
    EXPECT_EQ(s.at(12, in_first ? 8 : 7, 12), "NOTES.TXT   ") << s.text();
    // The highlighted file's details, and where the screen gives its cells,
    // the rows of the numbers from column 40 byte for byte: each number ends
    // in the NUL its conversion leaves.
    struct Details {
        const char *length, *attributes, *time, *date;
        std::string cells; // of length, time and date
    };
    const Details in{"300 ", "     A", "14:30:22", "17/5 /2023", {"300\0       |14:30:22\0  |17/5\0/2023\0|", 36}};
    const Details notes{"1234 ", GetParam().read_only_marks ? "R    A" : "     A", "8 :7 :6 ", "3 /11/2019",
                        {"1234\0      |8\0:7\0:6\0   |3\0/11/2019\0|", 36}};
    const auto details = [&](const Details& d) {
        ASSERT_TRUE(s.wait_for(std::string("File length: ") + d.length));
        EXPECT_TRUE(s.wait_for(std::string("Time       : ") + d.time));
        EXPECT_TRUE(s.wait_for(std::string("Date       : ") + d.date));
        EXPECT_EQ(s.at(27, 10, 24), std::string("Attribute  : ") + d.attributes + "     ") << s.text();
        const std::vector<uint8_t> cells = s.cells();
        if (cells.empty()) return;
        std::string got;
        for (const int row : {9, 11, 12}) {
            for (int col = 40; col < 51; col++) got += static_cast<char>(cells[(row * 80 + col) * 2]);
            got += '|';
        }
        EXPECT_EQ(got, d.cells);
    };
    if (in_first) {
        details(in);
        s.press(K_DOWN);
        details(notes);
        s.press(K_UP);
        details(in);
    } else {
        details(notes);
        s.press(K_DOWN);
        details(in);
    }
    ASSERT_FALSE(HasFatalFailure());
    s.press(K_ENTER);
    ASSERT_TRUE(s.wait_for("Enter length of file to load"));
    s.type("300");
    s.press(K_ENTER);
    ASSERT_TRUE(s.wait_gone("Read bit"));
    std::vector<uint8_t> buffer = range;
    std::copy(in_bin.begin(), in_bin.end(), buffer.begin());
    ASSERT_TRUE(s.shows(golden_page(buffer)));

    // A name no DOS directory could hold is refused before it is opened.
    file_transfer(s, 'a', "A.B.C", "5");
    ASSERT_TRUE(s.wait_for("Invalid argument"));
    s.press(' ');
    ASSERT_TRUE(s.wait_gone("Write bit"));
    file_transfer(s, 'a', "OUT.BIN", "500");
    ASSERT_TRUE(s.wait_gone("Write bit"));
    quit();

    EXPECT_EQ(machine->file("OUT.BIN"), std::string(buffer.begin(), buffer.begin() + 500));
    EXPECT_EQ(machine->file("A.B.C"), "");
    // Nothing went to the disk: the buffer was not saved.
    EXPECT_TRUE(file_bytes(image) == disk_before);
}

INSTANTIATE_TEST_SUITE_P(Machines, Scenario,
                         ::testing::Values(Platform{"Tmux", make_tmux_machine, false},
                                           Platform{"Qemu", make_qemu_machine, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
