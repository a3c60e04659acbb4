// ROOTSORT.COM under FreeDOS: the disk in A: is swapped for the test floppy
// while C:\RUN.BAT waits at a PAUSE, then ROOTSORT runs and IF ERRORLEVEL
// shows its exit status. The floppy is checked on the host afterwards.
#include "testing/dos/dos_fixture.h"

#include <algorithm>

namespace {

class RootsortDos : public DosTest {
  protected:
    std::string floppy;

    // Runs ROOTSORT (with `command` as its command line) on the floppy; what
    // the screen said of its exit status. The screen's text goes to `shown`.
    std::string run_rootsort(const std::string& command = "ROOTSORT", std::string* shown = nullptr) {
        make_c_drive({"ROOTSORT.COM"},
                     {"@ECHO OFF", "ECHO SWAP-FLOPPY", "PAUSE", command,
                      "IF ERRORLEVEL 255 ECHO STATUS=255", "IF NOT ERRORLEVEL 1 ECHO STATUS=0",
                      "ECHO ROOTSORT-DONE"});
        if (HasFatalFailure()) return "";
        boot();
        if (HasFatalFailure()) return "";
        EXPECT_TRUE(machine->wait_for("SWAP-FLOPPY"));
        machine->change_floppy(0, floppy);
        machine->press(' ');
        EXPECT_TRUE(machine->wait_for("ROOTSORT-DONE"));
        std::string text = machine->screen_text();
        if (shown != nullptr) *shown = text;
        shut_down();
        if (text.find("STATUS=255") != std::string::npos) return "255";
        if (text.find("STATUS=0") != std::string::npos) return "0";
        return "other";
    }

    // Files, a deleted file and long names, put there by mtools.
    void fill(const std::string& image) {
        const std::vector<std::pair<std::string, std::string>> files = {
            {"zeta.txt", "last by name\r\n"},
            {"Alpha.txt", "first, with a long name for its case\r\n"},
            {"Long File Name.txt", "a long name\r\n"},
            {"GONE.DAT", "deleted\r\n"},
            {"Deleted Long Name.txt", "deleted too\r\n"},
            {"B.TXT", "b\r\n"},
        };
        for (const auto& [name, bytes] : files) {
            write_host_file(dir + "/host.bin", bytes);
            ASSERT_EQ(put_file(image, dir + "/host.bin", "::" + name), "");
        }
        ASSERT_EQ(mtools("mdel", image, "::GONE.DAT '::Deleted Long Name.txt'"), 0);
    }
};

TEST_F(RootsortDos, SortsTheFloppyInA) {
    floppy = dir + "/a.img";
    ASSERT_EQ(make_floppy(floppy, 1440, "TESTFLOPPY"), "");
    fill(floppy);
    std::vector<RootEntry> before = root_entries(floppy);
    ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](auto& e) { return e.attributes == 0x0F; }));
    ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](auto& e) { return e.first_byte == 0xE5; }));
    std::vector<std::string> expected;
    for (const RootEntry& e : before)
        if (e.first_byte != 0xE5 && e.attributes != 0x0F) expected.push_back(e.name);
    std::sort(expected.begin(), expected.end());

    EXPECT_EQ(run_rootsort(), "0");

    std::vector<std::string> after;
    for (const RootEntry& e : root_entries(floppy)) after.push_back(e.name);
    EXPECT_EQ(after, expected);
    std::string report;
    EXPECT_EQ(check_fat(floppy, 0, &report), 0) << report;
    // The long names are gone; zeta.txt keeps the lower-case flag of its
    // short entry.
    std::string listing;
    ASSERT_EQ(mtools("mdir", floppy, "-b ::", &listing), 0);
    EXPECT_EQ(listing, "::/ALPHA.TXT\n::/B.TXT\n::/LONGFI~1.TXT\n::/zeta.txt\n");
    std::string text;
    ASSERT_EQ(mtools("mtype", floppy, "::LONGFI~1.TXT", &text), 0);
    EXPECT_EQ(text, "a long name\r\n");
}

TEST_F(RootsortDos, RefusesA720kFloppy) {
    floppy = dir + "/a.img";
    ASSERT_EQ(make_floppy(floppy, 720, "SMALL"), "");
    fill(floppy);
    const std::vector<uint8_t> before = file_bytes(floppy);

    EXPECT_EQ(run_rootsort(), "255");
    EXPECT_TRUE(file_bytes(floppy) == before) << "the 720 KB floppy was changed";
}

// /? shows what the program does; any other word is refused with a usage
// line and status 255. Neither touches the floppy.
TEST_F(RootsortDos, ArgumentsNeverTouchTheFloppy) {
    floppy = dir + "/a.img";
    ASSERT_EQ(make_floppy(floppy, 1440, "TESTFLOPPY"), "");
    fill(floppy);
    const std::vector<uint8_t> before = file_bytes(floppy);
    const struct {
        const char* command;
        const char* status;
        const char* shown;
    } cases[] = {
        {"ROOTSORT /?", "0", "Compacts and sorts the root directory"},
        {"ROOTSORT X", "255", "Usage: ROOTSORT [/?]"},
    };
    for (const auto& c : cases) {
        std::string shown;
        EXPECT_EQ(run_rootsort(c.command, &shown), c.status) << c.command;
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.command << " showed:\n" << shown;
        EXPECT_TRUE(file_bytes(floppy) == before) << c.command << " changed the floppy";
    }
}

} // namespace
