// Importing and exporting bytes: the dialog, the percentages, the bytes
// moved, and every way a transfer can fail.
#include "tools/import_export.h"

#include "core/editor_state.h"
#include "core/getkey.h"
#include "core/page_view.h"
#include "pc/linux/fault.h"
#include "testing/file_tools_fixture.h"
#include "testing/golden_screen.h"
#include "testing/key_wait.h"
#include "testing/pc_test_fifo.h"
#include "ui/crit_error.h"
#include "ui/window_stack.h"

#include <algorithm>
#include <cerrno>
#include <functional>

namespace {

// Lets one test body run both commands, which share the dialog, the percentages and the size of
// the blocks they move.
enum class Cmd { read, write };

class ImportExportTest : public FileToolsTest {
  protected:
    // 40245 does not fit a signed 16-bit number, where it would turn into -25291, so a position
    // cut short on the way would move the wrong bytes. SetUp places the cursor on the same page,
    // row and column; the two have to be changed together.
    static constexpr int32_t pos = 20 * 2000 + 3 * 80 + 5; // above 32767
    void SetUp() override {
        FileToolsTest::SetUp();
        // Of 300000 bytes the first 50000 are data. The cursor is inside the data, with 300000 -
        // 40245 = 259755 bytes from it to the end of the buffer, the largest count a transfer can
        // have here.
        give_buffer(300000, 50000);
        ed.cur_page = 20;
        ed.cur_y = 3;
        ed.cur_x = 5;
        draw_page();
    }
    static void run(Cmd c) { c == Cmd::read ? read_bit() : write_bit(); }
    // Browser left at once with Enter (BIN_FILE), then the count.
    void script(const std::string& count) {
        // Enter leaves the browser with the name the command offered, so the count that follows
        // reaches the count prompt.
        keys({K_ENTER});
        type(count, true);
    }
    std::string buffer_bytes(int32_t from, int32_t n) const {
        return {reinterpret_cast<const char*>(ed.edit_buf) + from, static_cast<size_t>(n)};
    }
    // The percentages the progress window showed, in turn.
    std::vector<std::string> percentages(Cmd c, int row = 11) const {
        // The label with its blank is ten or nine characters long, and the four cells after it
        // hold the percentage, such as " 33%". Pictures taken while the label stands there without
        // a number are dropped by the test for '%'.
        const std::string label = c == Cmd::read ? "  Loaded: " : "  Saved: ";
        std::vector<std::string> out;
        for (const std::string& s : watch.changes(row, 20, 20 + static_cast<int>(label.size()) + 3, [&](const std::string& s) {
                 return s.compare(0, label.size(), label) == 0 && s.back() == '%';
             }))
            out.push_back(s.substr(label.size()));
        return out;
    }
    // The dialog's corner covers this cell, but closing the window puts back what was under it.
    // The '@' is therefore gone after a command only if draw_page wrote the page anew.
    void mark_page() { screen_cells[0] = '@'; }
    bool page_redrawn() const { return screen_cells[0] != '@'; }
};

using Strings = std::vector<std::string>;

TEST_F(ImportExportTest, CountsAndPercentages) {
    // Neighbouring bytes differ, 255, 254, 253 and so on, so a copy that starts one byte off is
    // noticed.
    std::string file(300, '\0');
    for (size_t i = 0; i < file.size(); i++) file[i] = static_cast<char>(255 - i);
    // A percentage is shown before its block moves, so the last one belongs to the start of the
    // last block and 100% is not shown. For 7 bytes the values are i * 100 / 7 for i from 0 to 6,
    // which ends at 600 / 7 = 85.
    struct Case {
        int count;
        Strings shown;
    } cases[] = {{1, {"  0%"}}, {3, {"  0%", " 33%", " 66%"}}, {7, {"  0%", " 14%", " 28%", " 42%", " 57%", " 71%", " 85%"}}};
    for (Cmd c : {Cmd::read, Cmd::write}) {
        for (const Case& k : cases) {
            SCOPED_TRACE((c == Cmd::read ? "read " : "write ") + std::to_string(k.count));
            // Written anew each time with 300 bytes, more than any count in the table. A read then
            // never meets the end of the file, and a write has to cut the old contents down to the
            // count.
            write_file("BIN_FILE", file);
            std::string before = buffer_bytes(0, 300000);
            watch.pictures.clear();
            script(std::to_string(k.count));
            // Set after the script and just before the run, so that only the command itself can
            // remove the mark.
            mark_page();
            run(c);
            EXPECT_EQ(ws.win_top, -1);
            EXPECT_EQ(percentages(c), k.shown);
            if (c == Cmd::read) {
                EXPECT_EQ(buffer_bytes(pos, k.count), file.substr(0, k.count));
                // The byte just after the transfer must be untouched, which a block one byte too
                // long would break.
                EXPECT_EQ(buffer_bytes(pos + k.count, 1), before.substr(pos + k.count, 1));
                EXPECT_TRUE(page_redrawn());
            } else {
                EXPECT_EQ(read_file("BIN_FILE"), buffer_bytes(pos, k.count));
                EXPECT_FALSE(page_redrawn()) << "writing redraws nothing";
            }
            EXPECT_EQ(ed.data_len, 50000);
        }
    }
    // A long transfer shows each value from 0 to 99 once.
    write_file("BIN_FILE", std::string(100000, 'z'));
    watch.pictures.clear();
    script("100000");
    read_bit();
    Strings all = percentages(Cmd::read);
    ASSERT_EQ(all.size(), 100u);
    EXPECT_EQ(all.front(), "  0%");
    EXPECT_EQ(all[50], " 50%");
    EXPECT_EQ(all.back(), " 99%");
}

TEST_F(ImportExportTest, CountZeroTouchesNoFile) {
    for (Cmd c : {Cmd::read, Cmd::write}) {
        auto before = snapshot();
        script("0");
        run(c);
        EXPECT_EQ(ws.win_top, -1);
        EXPECT_EQ(snapshot(), before);
        // The command ends in the dialog, before either command gets to dos_fopen. An export that
        // went on would have made the file.
        EXPECT_EQ(fault_count(FaultOp::open), 0);
        EXPECT_FALSE(fs::exists("BIN_FILE"));
    }
}

TEST_F(ImportExportTest, ShortFileFillsWith0xFF) {
    // The position 40245 lies inside the data with a length of 50000 and past it with a length of
    // 0. The import must store the same bytes in both cases.
    for (int32_t data_len : {50000, 0}) {
        write_file("BIN_FILE", "0123456789");
        ed.data_len = data_len;
        std::string after = buffer_bytes(pos + 16, 4);
        script("16");
        read_bit();
        // Ten bytes come from the file and 16 - 10 = 6 are filled in. The four bytes after those
        // must keep their old values.
        EXPECT_EQ(buffer_bytes(pos, 16), "0123456789" + std::string(6, '\xff'));
        EXPECT_EQ(buffer_bytes(pos + 16, 4), after);
        EXPECT_EQ(ed.data_len, data_len) << "the data length stays";
    }
}

TEST_F(ImportExportTest, NegativeCountMovesNoByte) {
    std::string before = buffer_bytes(0, 300000);
    write_file("BIN_FILE", "old contents");
    // Leading blanks are skipped and the sign is read, giving -5. That is not 0, so the command
    // goes on, and the check for room lets every count below 0 through. The file is opened for
    // writing, which empties it, and the loop ends before its first round because 0 is not less
    // than -5.
    script("  -5");
    write_bit();
    EXPECT_TRUE(fs::exists("BIN_FILE"));
    EXPECT_EQ(fs::file_size("BIN_FILE"), 0u) << "emptied";
    EXPECT_TRUE(watch.ever_showed(8, " Saving file ")) << "the progress window opens and closes";

    write_file("BIN_FILE", "new contents");
    script("-1");
    mark_page();
    // The import also runs to its end without moving a byte, so it redraws the page as after any
    // other import.
    read_bit();
    EXPECT_EQ(buffer_bytes(0, 300000), before);
    EXPECT_TRUE(page_redrawn());
    EXPECT_EQ(ws.win_top, -1);
}

TEST_F(ImportExportTest, DialogText) {
    // With this one Enter the browser is left and the command stops at the count prompt, where the
    // whole dialog can be compared.
    keys({K_ENTER});
    const KeyWait export_wait = run_until_key_wait(write_bit);
    // The title takes 11 of the 70 cells between the corners. Of the 59 left over, the odd one
    // goes to the right: 29 and 30.
    EXPECT_EQ(row_text(0, 0, 71), "+" + std::string(29, '=') + " Write bit " + std::string(30, '=') + "+");
    EXPECT_EQ(row_text(2, 1, 70), "  Current data position = 40245" + std::string(39, ' '));
    EXPECT_EQ(row_text(3, 1, 70), "  Enter file to write to" + std::string(46, ' '));
    // The export's count prompt starts without a line end, so it follows the name on the same row.
    // The import's prompt starts with one and needs a row more than its lower window has.
    EXPECT_EQ(row_text(4, 1, 70), "  :BIN_FILE  Enter number of bytes to write" + std::string(27, ' '));
    EXPECT_EQ(row_text(5, 1, 4), "  : ");
    EXPECT_TRUE(matches_golden("export_dialog", export_wait.screen));

    keys({K_ENTER});
    const KeyWait import_wait = run_until_key_wait(read_bit);
    // The count prompt scrolls the five rows of the window up by one.
    EXPECT_EQ(row_text(1, 1, 40), "  Current data position = 40245         ");
    EXPECT_EQ(row_text(2, 1, 40), "  Enter file to read from               ");
    EXPECT_EQ(row_text(3, 1, 40), "  :BIN_FILE                             ");
    EXPECT_EQ(row_text(4, 1, 40), "  Enter length of file to load          ");
    EXPECT_EQ(row_text(5, 1, 4), "  : ");
    EXPECT_TRUE(matches_golden("import_dialog", import_wait.screen));
}

TEST_F(ImportExportTest, ProgressWindows) {
    // With 100 bytes every byte is one percent, so the first picture with a number shows 0%.
    write_file("BIN_FILE", std::string(100, 'b'));
    for (Cmd c : {Cmd::read, Cmd::write}) {
        SCOPED_TRACE(c == Cmd::read ? "read" : "write");
        watch.pictures.clear();
        script("100");
        run(c);
        // The first picture with a percentage in the window.
        const std::vector<std::string> row = watch.seen(11, 20, 34);
        // The entries of seen match the pictures one for one, so the place of the first row with a
        // '%' is also the place of the whole picture to compare.
        const auto shown = std::find_if(row.begin(), row.end(), [](const std::string& s) {
            return s.find('%') != std::string::npos;
        });
        ASSERT_NE(shown, row.end());
        const std::vector<uint8_t>& picture = watch.pictures[size_t(shown - row.begin())];
        EXPECT_TRUE(matches_golden(c == Cmd::read ? "import_progress" : "export_progress", picture.data()));
    }
}

// The percentage stands after its label, on the row where the label ended:
// a name of 28 characters or more wraps the label onto row 3 of the window,
// one of 68 or more onto row 4.
TEST_F(ImportExportTest, LongNamePutsThePercentageAfterItsLabel) {
    // "  Filename: " takes 12 of the window's 40 cells and "/BIN_FILE" adds 9 characters to the
    // folder. A folder of 18 gives a name of 27 and 39 cells, which fits. One more fills the row,
    // so the line end after it moves the label down. At 59 the name has 68 characters and fills
    // two rows, 80 cells, which moves it down again.
    struct Case {
        int dir_len, row;
    } cases[] = {{18, 11}, {19, 12}, {58, 12}, {59, 13}, {64, 13}};
    for (Cmd c : {Cmd::read, Cmd::write}) {
        for (const Case& k : cases) {
            const std::string folder(size_t(k.dir_len), 'D'), name = folder + "/BIN_FILE";
            SCOPED_TRACE(name.size());
            write_file(name, "abc");
            watch.pictures.clear();
            keys({K_F2});
            type(folder + "/", true);
            keys({K_ENTER});
            type("3", true);
            run(c);
            EXPECT_EQ(percentages(c, k.row), (Strings{"  0%", " 33%", " 66%"}));
            for (int other = 11; other <= 13; other++) {
                if (other == k.row) continue;
                EXPECT_TRUE(percentages(c, other).empty()) << "row " << other;
            }
            EXPECT_TRUE(watch.ever_showed(10, "  Filename: " + folder.substr(0, 10)));
            // The end of a name that wraps twice stays whole beside the last percentage.
            const int tail = static_cast<int>(name.size()) + 12 - 80;
            if (tail > 0) {
                // Both lists have one entry per picture, so label[i] and shown[i] are rows of the
                // same moment. The name's end stands on row 12, above the label.
                const std::vector<std::string> label = watch.seen(k.row, 20, 33), shown = watch.seen(12, 20, 19 + tail);
                int checked = 0;
                for (size_t i = 0; i < label.size(); i++) {
                    if (label[i].find(" 66%") == std::string::npos) continue;
                    checked++;
                    EXPECT_EQ(shown[i], name.substr(name.size() - size_t(tail)));
                }
                // Makes sure that some picture with 66% was found, since the loop would otherwise
                // pass without comparing anything.
                EXPECT_GT(checked, 0);
            }
            if (c == Cmd::write) {
                EXPECT_EQ(read_file(name), buffer_bytes(pos, 3));
            }
        }
    }
}

TEST_F(ImportExportTest, TransferUpToTheBufferEnd) {
    ed.cur_page = 149; // 298000 + 1920 + 70: ten bytes before the end
    ed.cur_y = 24;
    ed.cur_x = 70;
    // The last byte moved is 299990 + 10 - 1 = 299999, the last one in the buffer, so the check
    // for room must still let this count through.
    script("10");
    write_bit();
    EXPECT_EQ(read_file("BIN_FILE"), buffer_bytes(299990, 10));
    script("10");
    read_bit();
    EXPECT_EQ(ws.win_top, -1);
}

// Failures: each shows its message once in the error box, closes every
// window, and leaves the buffer and the screen as they were.
TEST_F(ImportExportTest, Failures) {
    // setup runs after the loop has undone the case before, so a case may plant faults, drives or
    // a FIFO without cleaning up.
    struct Case {
        const char* what;
        Cmd cmd;
        std::function<void()> setup;
        // The count 259756 is one too many: 40245 + 259756 - 1 = 300000 is the first position
        // outside the buffer. With 2147483647 the sum only stays right because it is made in 64
        // bits. On the full device five bytes do not fill the stream's buffer, so the error comes
        // up at the close and not at a write.
        std::string message;
    } cases[] = {
        {"missing file", Cmd::read, [this] { script("5"); }, "No such file or directory"},
        {"read-only file", Cmd::write,
         [this] {
             fault_inject(FaultOp::open, EACCES);
             script("5");
         },
         "Permission denied"},
        {"full device", Cmd::write,
         [this] {
             setenv("DRIVE_E", "/dev", 1);
             keys({K_F2});
             type("e:", true);
             keys({K_F1});
             type("full", true);
             keys({K_ENTER});
             type("5", true);
         },
         "No space left on device"},
        {"disk full halfway", Cmd::write,
         [this] {
             fault_inject(FaultOp::write, ENOSPC, 1, -1);
             script("200000");
         },
         "No space left on device"},
        {"abort at a drive not ready", Cmd::read,
         [this] {
             setenv("DRIVE_E", (dir / "gone").c_str(), 1);
             crit_error_install();
             keys({K_F2});
             type("e:", true);
             keys({'a'}); // the search of the new mask meets the drive first
             keys({K_F1});
             type("x", true);
             keys({K_ENTER});
             type("5", true);
             keys({'a'});
         },
         "No such file or directory"},
        // No open waits for the other end of a FIFO.
        {"a FIFO to read from", Cmd::read,
         [this] {
             mkfifo("BIN_FILE", 0600);
             script("5");
         },
         "No such device or address"},
        {"a FIFO to write to", Cmd::write,
         [this] {
             mkfifo("BIN_FILE", 0600);
             script("5");
         },
         "No such device or address"},
        {"read past the buffer", Cmd::read, [this] { script("259756"); },
         "Not enough memory for that size"},
        {"write past the buffer", Cmd::write, [this] { script("2147483647"); },
         "Not enough memory for that size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fault_reset();
        unsetenv("DRIVE_E");
        std::error_code ec;
        // Removes what the last case left, be it a partly written file or a FIFO, so the missing
        // file case and the checks that no file was made start from nothing.
        fs::remove("BIN_FILE", ec);
        std::string bytes = buffer_bytes(0, 300000);
        auto before = snapshot();
        watch.pictures.clear();
        c.setup();
        keys({'x'}); // closes the error box
        EXPECT_TRUE(ends_in_time((dir / "BIN_FILE").string(), [&] { run(c.cmd); }))
            << "the command hung";
        EXPECT_EQ(ws.win_top, -1);
        EXPECT_TRUE(dev.keys.empty()) << "one error box, no more";
        EXPECT_TRUE(watch.ever_showed(12, "  " + c.message)) << c.message;
        EXPECT_EQ(buffer_bytes(0, 300000), bytes);
        // An import that fails returns before draw_page, so closing the windows must be enough to
        // bring back the old screen.
        EXPECT_EQ(snapshot(), before) << "nothing redrawn";
        if (c.message == "Not enough memory for that size") {
            EXPECT_EQ(fault_count(FaultOp::open), 0) << "refused before any file is opened";
            EXPECT_FALSE(fs::exists("BIN_FILE"));
        }
        if (std::string(c.what) == "abort at a drive not ready") {
            EXPECT_TRUE(watch.ever_showed(11, "Retry or Abort (R/A) ?"));
        }
        if (std::string(c.what) == "disk full halfway") {
            // The file is not removed after a failed export; it stays with what reached the disk.
            EXPECT_LT(fs::file_size("BIN_FILE"), 200000u);
        }
    }
}

// An export to a name no DOS directory could hold is refused as DOS refuses
// it, before anything is made on the host; an 8.3 name beside them is made.
TEST_F(ImportExportTest, ExportRefusesNamesNoDosDiskCouldHold) {
    // The refused names hold wildcards, control characters, a blank at the end or a second dot.
    // Each has to fail with the message for EINVAL before the file is opened for writing.
    struct Case {
        std::string name;
        bool made;
    } cases[] = {
        {"OUT*.BIN", false}, {"OUT?", false}, {"OUT\x1b", false}, {"OUT\x01.B", false},
        {"OUT ", false},     {"A.B.C", false},    {"OUT.BIN", true},
    };
    auto entries = [this] {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = entries();
        watch.pictures.clear();
        keys({K_F1});
        type(c.name, true);
        keys({K_ENTER});
        type("5", true);
        // A name that is accepted brings up no error box, so an extra x would stay in the script
        // and fail the check that all keys were used.
        if (!c.made) keys({'x'}); // closes the error box
        run(Cmd::write);
        EXPECT_EQ(ws.win_top, -1);
        EXPECT_TRUE(dev.keys.empty());
        EXPECT_EQ(watch.ever_showed(12, "  Invalid argument"), !c.made);
        if (c.made) {
            EXPECT_EQ(read_file("OUT.BIN"), buffer_bytes(pos, 5));
        } else {
            EXPECT_EQ(entries(), before) << "a file was made";
        }
    }
}

// With 6553600 bytes each percentage is one stream buffer of 65536 bytes, so
// every block ends where a buffer fills. A full buffer goes to the disk when
// the next byte comes: a full disk at the first buffer shows under 1%, as it
// does byte by byte. A read failing at the second buffer keeps the first.
TEST_F(ImportExportTest, FailureWhereAPercentageEndsWithABuffer) {
    // The buffer ends exactly where the transfer does, the largest size that the check for room
    // accepts.
    give_buffer(pos + 6553600, 50000);
    for (Cmd c : {Cmd::read, Cmd::write}) {
        SCOPED_TRACE(c == Cmd::read ? "read" : "write");
        fault_reset();
        // Written before the fault is set, so the file is whole when the command starts.
        write_file("BIN_FILE", buffer_bytes(0, 6553600));
        if (c == Cmd::read) fault_inject(FaultOp::read, ENOSPC, 2, -1);
        else fault_inject(FaultOp::write, ENOSPC, 1, -1);
        watch.pictures.clear();
        script("6553600");
        // Only the export ends in an error box that needs a key. The import goes on to its end
        // after the failed read.
        if (c == Cmd::write) keys({'x'}); // closes the error box
        run(c);
        EXPECT_EQ(ws.win_top, -1);
        EXPECT_TRUE(dev.keys.empty());
        if (c == Cmd::write) {
            // The first 65536 bytes only fill the stream's buffer, so their block succeeds and 1%
            // is shown. The next byte forces the buffer out, which fails, and nothing has reached
            // the file.
            EXPECT_EQ(percentages(c), (Strings{"  0%", "  1%"}));
            EXPECT_TRUE(watch.ever_showed(12, "  No space left on device"));
            EXPECT_EQ(fs::file_size("BIN_FILE"), 0u);
        } else {
            // A failed read is no error of the command: the rest reads as 0xFF.
            EXPECT_EQ(percentages(c).size(), 100u);
            EXPECT_EQ(buffer_bytes(pos, 65536), read_file("BIN_FILE").substr(0, 65536));
            EXPECT_EQ(buffer_bytes(pos + 65536, 6553600 - 65536), std::string(6553600 - 65536, '\xff'));
        }
    }
}

} // namespace
