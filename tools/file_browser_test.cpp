// The file browser: the frame, the placement of the view, the keys, the F1
// and F2 dialogs and the details written straight into the cells.
#include "tools/file_browser.h"

#include "core/getkey.h"
#include "testing/file_time.h"
#include "testing/file_tools_fixture.h"
#include "testing/golden_screen.h"
#include "testing/key_wait.h"
#include "ui/window_stack.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Runs the file browser against real files in a scratch directory and compares the screen cells
// and returned names with expected ones. A test makes files, asks list_dir through listing for
// their order, queues keys and calls the browser. browse_and_stop leaves the picture on the screen
// for list_name, highlighted and cells to read, while a direct call to choose_file must have a
// closing Enter or Esc in the queue and is judged by the name it leaves. Expected names come from
// listing because the order is the directory search's own, not the order in which files were made.
class BrowserTest : public FileToolsTest {
  protected:
    // Files F0.DAT ... in folder (the current directory for "").
    void make_files(const std::string& folder, int n) {
        // With an empty folder no slash goes in front of the name, since "/F0.DAT" would land in
        // the root directory and not in the scratch one.
        if (!folder.empty()) fs::create_directories(folder);
        for (int i = 0; i < n; i++) write_file((folder.empty() ? "" : folder + "/") + "F" + std::to_string(i) + ".DAT", "");
    }
    // The names the search gives, in its order.
    static std::vector<std::string> listing(const std::string& mask) {
        std::vector<FileEntry> e(dir_max_entries);
        int16_t n = list_dir(mask.c_str(), e.data());
        std::vector<std::string> out;
        // A result of -1 means the table was filled to its last entry, so 256 names are there to
        // read: a folder of 300 files gives 256 names.
        for (int i = 0; i < (n < 0 ? dir_max_entries : n); i++) out.push_back(e[i].name);
        return out;
    }
    // Stops the browser at its next wait for a key, to look at it.
    static KeyWait browse_and_stop(const std::string& given) {
        char name[81];
        std::snprintf(name, sizeof name, "%s", given.c_str());
        // Keys queued beforehand are used up first, so the wait that stops the run is the one
        // those keys lead to, be it the list or an open dialog.
        return run_until_key_wait([&] { choose_file(" Pick ", name); });
    }

    // The browser's interior starts at screen column 10, row 5.
    std::string list_name(int r) const {
        std::string s;
        // The name field is 13 cells wide and ends early at a code 0. A row cleared with blanks
        // therefore comes back as 13 spaces, not as an empty string.
        for (int c = 12; c <= 24 && ch_at(c, 7 + r) != 0; c++) s += static_cast<char>(ch_at(c, 7 + r));
        return s;
    }
    std::vector<int> highlighted() const {
        std::vector<int> rows;
        for (int r = 0; r < 10; r++) {
            int swapped = 0;
            // 0x71 is the window's 0x17 with foreground and background exchanged. The bar is 14
            // cells, one more than the name field, and a partly coloured row fails the test.
            for (int c = 11; c <= 24; c++) swapped += attr_at(c, 7 + r) == 0x71;
            EXPECT_TRUE(swapped == 0 || swapped == 14) << "row " << r;
            if (swapped == 14) rows.push_back(r);
        }
        return rows;
    }
    // Character bytes of an interior row, codes 0 included.
    std::string cells(int row, int from, int to) const {
        std::string s;
        for (int c = from; c <= to; c++) s += static_cast<char>(ch_at(10 + c, 5 + row));
        return s;
    }
};

using Rows = std::vector<int>;

TEST_F(BrowserTest, FrameOfAnEmptyList) {
    const KeyWait wait = browse_and_stop("BIN_FILE");
    // An empty list: the highlight still marks row 0, nothing else.
    EXPECT_EQ(highlighted(), Rows{0});
    // Columns 10 and 25 lie just outside the bar, which spans 11 to 24, so they must keep the
    // window's colour.
    EXPECT_EQ(attr_at(10, 7), 0x17);
    EXPECT_EQ(attr_at(25, 7), 0x17);
    EXPECT_TRUE(matches_golden("file_browser", wait.screen));
}

// The queue holds just the function key, so the browser stops inside the dialog that key opened
// and the golden picture includes it.
TEST_F(BrowserTest, NewNameAndNewMaskDialogs) {
    keys({K_F1});
    EXPECT_TRUE(matches_golden("browser_new_name", browse_and_stop("BIN_FILE").screen));
    keys({K_F2});
    EXPECT_TRUE(matches_golden("browser_new_mask", browse_and_stop("BIN_FILE").screen));
}

TEST_F(BrowserTest, PlacementOfTheGivenName) {
    write_file("BIN_FILE", "x");
    make_files("", 2);
    std::vector<std::string> three = listing("*.*");
    ASSERT_EQ(three.size(), 3u);
    // The row depends on where the search happens to put BIN_FILE among the three, so it is looked
    // up rather than written down.
    const int bin = static_cast<int>(std::find(three.begin(), three.end(), "BIN_FILE") - three.begin());
    browse_and_stop("BIN_FILE");
    EXPECT_EQ(highlighted(), Rows{bin});
    EXPECT_EQ(list_name(0), three[0]);

    struct Case {
        int files, index, top, row;
    } cases[] = {
        {10, 0, 0, 0}, {10, 1, 0, 1}, {10, 9, 0, 9},   {30, 0, 0, 0},   {30, 15, 15, 0},
        {30, 20, 20, 0}, {30, 21, 20, 1}, {30, 25, 20, 5}, {30, 29, 20, 9},
    };
    // The view starts at the given file unless that would leave rows empty below: top is the
    // smaller of index and files - 10, and row is index - top. With 30 files, index 15 gives top
    // 15 and row 0, while index 25 gives top 20 and row 5.
    for (const Case& c : cases) {
        const std::string folder = "p" + std::to_string(c.files);
        if (!fs::exists(folder)) make_files(folder, c.files);
        std::vector<std::string> all = listing(folder + "/*.*");
        browse_and_stop(folder + "/" + all[c.index]);
        EXPECT_EQ(list_name(0), all[c.top]) << c.files << " " << c.index;
        EXPECT_EQ(highlighted(), Rows{c.row}) << c.files << " " << c.index;
    }
}

TEST_F(BrowserTest, EnterEscAndF1) {
    make_files("sub", 3);
    std::vector<std::string> l = listing("sub/*.*");
    auto F1 = [&](const std::string& typed) {
        std::vector<int> k{K_F1};
        for (unsigned char ch : typed) k.push_back(ch);
        k.push_back(K_ENTER);
        return k;
    };
    // x.bin is not in the folder, so Enter alone returns it unchanged, and so do keys that do
    // nothing here. Down and Up take over the highlighted file's name; Up on the first row cannot
    // move but still picks l[0].
    struct Case {
        std::vector<int> keys;
        std::string result;
    } cases[] = {
        {{K_ENTER}, "sub/x.bin"},
        {{'x', K_LEFT, K_PGDN, K_HOME, K_ENTER}, "sub/x.bin"},
        {{K_DOWN, K_ENTER}, "sub/" + l[1]},
        {{K_DOWN, K_UP, K_ENTER}, "sub/" + l[0]},
        {{K_UP, K_ENTER}, "sub/" + l[0]},
        {{K_ESC}, "x.bin"},
        {F1("c:\\dir\\new.dat"), "sub/NEW.DAT"},
        {F1("c:/dir/new.dat"), "sub/NEW.DAT"},
        {{K_DOWN, K_F1, 'y', '.', 'z', K_ENTER, K_ENTER}, "sub/Y.Z"},
    };
    for (const Case& c : cases) {
        for (int k : c.keys) keys({k});
        // The Enter inside F1() closes the dialog, and a second one is needed to leave the
        // browser. The case that begins with K_DOWN brings its own second Enter.
        if (c.keys.front() == K_F1) keys({K_ENTER});
        char name[81] = "sub/x.bin";
        choose_file(" Pick ", name);
        EXPECT_EQ(std::string(name), c.result) << ::testing::PrintToString(c.keys);
        // No window may stay open, and no key may be left over to leak into the next case.
        EXPECT_EQ(ws.win_top, -1);
        EXPECT_TRUE(dev.keys.empty());
    }
    // Esc after F1: the typed name without its drive or directory.
    std::vector<int> k = F1("a:\\other\\typed.txt");
    for (int key : k) keys({key});
    // The Enter that ends k has closed the dialog, so this Esc reaches the browser itself.
    keys({K_ESC});
    char name[81] = "sub/x.bin";
    choose_file(" Pick ", name);
    EXPECT_STREQ(name, "TYPED.TXT");
}

TEST_F(BrowserTest, F1ShowsTheNameAndHighlightsItInAShortList) {
    make_files("", 3);
    std::vector<std::string> l = listing("*.*");
    std::string lower = l[2];
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    keys({K_F1});
    type("d:\\x\\" + lower, true);
    browse_and_stop("BIN_FILE");
    // The field is 31 cells wide, columns 39 to 69. Comparing it to its end shows that nothing of
    // a longer name, such as the given BIN_FILE, remains behind the new one.
    EXPECT_EQ(row_text(6, 39, 69), l[2] + std::string(31 - l[2].size(), ' '));
    EXPECT_EQ(highlighted(), Rows{2});
    EXPECT_EQ(list_name(0), l[0]);
}

TEST_F(BrowserTest, DownUpAndScrolling) {
    struct Case {
        int files, downs, ups, top, row;
    } cases[] = {
        {3, 5, 0, 0, 2},    {10, 12, 0, 0, 9},  {11, 9, 0, 0, 9},     {11, 10, 0, 1, 9},
        {11, 11, 0, 1, 9},  {11, 10, 1, 1, 8},  {11, 10, 10, 0, 0},   {300, 9, 0, 0, 9},
        {300, 300, 0, 246, 9},
    };
    // BIN_FILE is not in the folders, so the highlight starts at index 0. The list scrolls only
    // when the highlight would leave the ten rows: with 11 files, the tenth Down gives top 1, row
    // 9, and one Up then moves to row 8 with top still 1. In the folder of 300 the last index is
    // 255, hence top 246 and row 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.files) + " files, " + std::to_string(c.downs) + " downs, " +
                     std::to_string(c.ups) + " ups");
        const std::string folder = "d" + std::to_string(c.files);
        if (!fs::exists(folder)) make_files(folder, c.files);
        std::vector<std::string> l = listing(folder + "/*.*");
        for (int i = 0; i < c.downs; i++) keys({K_DOWN});
        for (int i = 0; i < c.ups; i++) keys({K_UP});
        browse_and_stop(folder + "/BIN_FILE");
        EXPECT_EQ(list_name(0), l[c.top]);
        // The last filled row is row 2 for 3 files and row 9 for ten or more.
        EXPECT_EQ(list_name(std::min(c.files, 10) - 1), l[c.top + std::min(c.files, 10) - 1]);
        EXPECT_EQ(highlighted(), Rows{c.row});
        EXPECT_EQ(cells(4, 30, 31), std::string("0\0", 2)) << "the details of the highlighted file";

        // The first run used up the queue, so the same moves are queued again, this time with
        // Enter to check the name that is returned.
        for (int i = 0; i < c.downs; i++) keys({K_DOWN});
        for (int i = 0; i < c.ups; i++) keys({K_UP});
        keys({K_ENTER});
        char name[81];
        std::snprintf(name, sizeof name, "%s/BIN_FILE", folder.c_str());
        choose_file(" Pick ", name);
        EXPECT_EQ(std::string(name), folder + "/" + l[c.top + c.row]);
    }
}

TEST_F(BrowserTest, ListDirFillsAtMostTheTable) {
    struct Case {
        int files, result;
    } cases[] = {{0, 0}, {3, 3}, {255, 255}, {256, -1}, {300, -1}};
    // 255 files are counted as usual, but 256 already give -1: a table that is exactly full is not
    // told apart from a directory with more files.
    for (const Case& c : cases) {
        const std::string folder = "l" + std::to_string(c.files);
        make_files(folder, c.files);
        // One entry beyond the table, filled with 0x5A, serves as a guard that shows a write past
        // the end.
        std::vector<FileEntry> e(dir_max_entries + 1);
        std::memset(e.data(), 0x5A, e.size() * sizeof(FileEntry));
        EXPECT_EQ(list_dir((folder + "/*.*").c_str(), e.data()), c.result) << c.files;
        const auto* guard = reinterpret_cast<const uint8_t*>(&e[dir_max_entries]);
        EXPECT_TRUE(std::all_of(guard, guard + sizeof(FileEntry), [](uint8_t b) { return b == 0x5A; }))
            << "nothing past the table";
        if (c.files > 0) {
            // The name field: the name, its zero, blanks, and a zero at the end.
            std::string f(e[0].name, 13);
            size_t len = std::strlen(e[0].name);
            // For F0.DAT the length is 6, so bytes 7 to 11 are five blanks. The longest name here,
            // F299.DAT, still leaves three.
            EXPECT_EQ(f.substr(len + 1, 12 - len - 1), std::string(12 - len - 1, ' '));
            EXPECT_EQ(f[12], '\0');
            EXPECT_EQ(e[0].attributes, 0x20);
        }
    }
}

TEST_F(BrowserTest, EmptyListGivesTheCurrentName) {
    fs::create_directory("empty");
    // With no entries to move to, Down and Up must leave the given name alone.
    for (int k : {K_DOWN, K_UP}) {
        keys({k, K_ENTER});
        char name[81] = "empty/BIN_FILE";
        choose_file(" Pick ", name);
        EXPECT_STREQ(name, "empty/BIN_FILE");
    }
    // Going from a list to an empty one leaves no details of the old list.
    write_file("BIN_FILE", std::string(1234, 'x'));
    keys({K_F2});
    type("empty/", true);
    browse_and_stop("BIN_FILE");
    EXPECT_EQ(row_text(7, 39, 69), "EMPTY/*.*" + std::string(22, ' '));
    // Interior rows 4 to 7 hold size, attributes, time and date; the 1234 of the earlier list must
    // be gone from them.
    for (int row = 4; row <= 7; row++) EXPECT_EQ(cells(row, 30, 40), std::string(11, ' ')) << row;
    EXPECT_EQ(highlighted(), Rows{0});
    EXPECT_EQ(list_name(0), std::string(13, ' ')) << "the old names are gone";
}

TEST_F(BrowserTest, F2NewMask) {
    for (const char* f : {"sub/a.txt", "sub/b.dat", "sub/c.txt", "sub/inner/d.txt", "top.txt"}) write_file(f, "");
    // Drive e: stands for the sub folder in this test. setenv copies the string, so the temporary
    // path may go away; TearDown removes the variable.
    setenv("DRIVE_E", (dir / "sub").c_str(), 1);
    struct Case {
        const char* typed;
        const char* shown;
        std::set<std::string> names;
        const char* enter; // what Enter then gives
    } cases[] = {
        {"sub\\*.txt", "SUB\\*.TXT", {"A.TXT", "C.TXT"}, "SUB\\BIN_FILE"},
        {"sub/", "SUB/*.*", {"A.TXT", "B.DAT", "C.TXT"}, "SUB/BIN_FILE"},
        {"sub", "*.*", {"TOP.TXT"}, "BIN_FILE"},
        {"sub/inner", "SUB/*.*", {"A.TXT", "B.DAT", "C.TXT"}, "SUB/BIN_FILE"},
        {"e:", "E:*.*", {"A.TXT", "B.DAT", "C.TXT"}, "E:BIN_FILE"},
        {"e:inner\\x.t*", "E:INNER\\*.T*", {"D.TXT"}, "E:INNER\\BIN_FILE"},
    };
    // The mask keeps the typed drive, directory and extension, but the name part becomes * and a
    // missing extension becomes *. So "sub" without a slash counts as a file name and gives *.*,
    // and x.t* gives *.T*. The mask is shown in upper case yet finds the lower-case files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        keys({K_F2});
        type(c.typed, true);
        browse_and_stop("BIN_FILE");
        EXPECT_EQ(row_text(7, 39, 69), c.shown + std::string(31 - std::strlen(c.shown), ' '));
        std::set<std::string> shown;
        // Stops at the first row without a name, whether its cells hold zeros or blanks.
        for (int r = 0; r < 10 && !list_name(r).empty() && list_name(r)[0] != ' '; r++) shown.insert(list_name(r));
        EXPECT_EQ(shown, c.names);
        EXPECT_EQ(highlighted(), Rows{0});

        // A second run with Enter added: the name keeps BIN_FILE and takes its drive and directory
        // from the new mask.
        keys({K_F2});
        type(c.typed, true);
        keys({K_ENTER});
        char name[81] = "BIN_FILE";
        choose_file(" Pick ", name);
        EXPECT_STREQ(name, c.enter);
    }
}

// A mask longer than the room beside the box is cut at the window's edge:
// the box and the labels below stay whole, and a shorter mask after it
// leaves nothing of the long one.
TEST_F(BrowserTest, LongMaskIsCutAtTheWindowsEdge) {
    const std::string given = "a_rather_long_folder/and_one_more/";
    const std::string typed = "deep_folder_name/and_another_one/*.txt"; // 38 characters
    fs::create_directories(given);
    struct Case {
        std::string given;
        std::vector<std::string> masks; // typed with F2, in turn
        const char* golden;
    } cases[] = {
        {given + "BIN_FILE", {}, "browser_long_given"},
        {"BIN_FILE", {typed}, "browser_long_mask"},
        {"BIN_FILE", {typed, "x/"}, "browser_short_mask"},
    };
    // The room is 31 cells, so the 38 typed characters are 7 too many. The test makes no files,
    // which keeps the lists empty and the golden pictures free of the search's order.
    for (const Case& c : cases) {
        const std::string what = c.given + " " + std::to_string(c.masks.size());
        for (const std::string& m : c.masks) {
            keys({K_F2});
            type(m, true);
        }
        EXPECT_TRUE(matches_golden(c.golden, browse_and_stop(c.given).screen)) << what;
    }
}

TEST_F(BrowserTest, DetailsOfARealFile) {
    write_file("STAMP.BIN", std::string(1234, 'x'));
    // The seconds are even because the FAT time holds them halved: 8 is kept as 4 and comes back
    // as 8.
    ASSERT_TRUE(set_file_time("STAMP.BIN", "1993-03-05 09:05:08"));
    browse_and_stop("STAMP.BIN");
    EXPECT_EQ(cells(4, 30, 39), std::string("1234\0     ", 10));
    EXPECT_EQ(cells(5, 30, 35), "     A");
    // The numbers have fixed places two cells wide, and a one-digit number leaves its ending zero
    // in the second cell. The explicit length keeps those zeros in the expected string.
    EXPECT_EQ(cells(6, 30, 38), std::string("9\0:5\0:8\0 ", 9));
    EXPECT_EQ(cells(7, 30, 40), std::string("5\0/3\0/1993\0", 11));
    EXPECT_EQ(attr_at(40, 11), 0x17) << "characters only";
}

TEST_F(BrowserTest, DetailCells) {
    struct Case {
        uint8_t attributes;
        const char* letters;
        uint16_t time, date;
        int32_t size;
        std::string time_cells, date_cells, size_cells;
    } cases[] = {
        {0x21, "R    A", 9 << 11 | 5 << 5 | 4, 13 << 9 | 3 << 5 | 5, 0, std::string("9\0:5\0:8\0 ", 9),
         std::string("5\0/3\0/1993\0", 11), std::string("0\0        ", 10)},
        {0x3F, "RHSLDA", 23 << 11 | 59 << 5 | 29, 127 << 9 | 12 << 5 | 31, 2147483647,
         std::string("23:59:58\0", 9), std::string("31/12/2107\0", 11),
         "2147483647"},
        {0x00, "      ", 0, 0 << 9 | 1 << 5 | 1, 512, std::string("0\0:0\0:0\0 ", 9),
         std::string("1\0/1\0/1980\0", 11), std::string("512\0      ", 10)},
        {0x12, " H  D ", 12 << 11 | 30 << 5 | 0, 20 << 9 | 10 << 5 | 15, 65536,
         std::string("12:30:0\0 ", 9), std::string("15/10/2000\0", 11), std::string("65536\0    ", 10)},
    };
    // Placed and coloured like the browser's own window, so that cells and highlighted read the
    // right screen cells.
    win_open(10, 5, 60, 15, 0x17, 1, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        FileEntry e{c.attributes, c.time, c.date, c.size, "X"};
        // Two toggles of row 3 must cancel out, which the later check for row 0 alone confirms.
        show_file_info(3, -1, &e); // the details stay as they are
        show_file_info(3, -1, &e);
        show_file_info(0, 0, &e);
        // Blanks after the number matter from one case to the next: 512 follows the ten digits of
        // 2147483647 and must wipe the rest of them.
        EXPECT_EQ(cells(4, 30, 39), c.size_cells);
        EXPECT_EQ(cells(5, 30, 35), c.letters);
        EXPECT_EQ(cells(6, 30, 38), c.time_cells);
        EXPECT_EQ(cells(7, 30, 40), c.date_cells);
        EXPECT_EQ(highlighted(), Rows{0});
        // Also takes the bar off row 0 for the next case, whose first toggle there would otherwise
        // clear it instead of setting it.
        show_file_info(0, -1, &e);
        EXPECT_EQ(highlighted(), Rows{}) << "twice restores the cells";
    }
}

} // namespace
