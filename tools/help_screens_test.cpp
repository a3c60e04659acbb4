// The status window, the help text viewer and the help file reader.
#include "tools/help_screens.h"

#include "core/editor_state.h"
#include "core/getkey.h"
#include "pc/dos_file.h"
#include "testing/file_tools_fixture.h"
#include "testing/golden_screen.h"
#include "testing/key_wait.h"
#include "testing/pc_test_fifo.h"
#include "ui/window_stack.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

// A help file of n numbered lines after the count and bookmark lines: line i
// reads "L<i>", line 0 is the empty rest of the bookmark line.
std::string help_file(int n, std::vector<int> marks, int lines = -1) {
    std::ostringstream out;
    out << n << "\n";
    for (size_t i = 0; i < marks.size(); i++) out << (i ? " " : "") << marks[i];
    out << "\n";
    for (int i = 1; i < (lines < 0 ? n : lines); i++) out << "L" << i << "\n";
    return out.str();
}

// The tests script keys, run show_help until it returns or waits with its keys used up, and then
// read the screen's cells. row_text takes the row first, then the first and last column, both
// included; ch_at and attr_at take the column first.
class HelpTest : public FileToolsTest {
  protected:
    // The viewer's interior starts at screen column 10, row 3.
    std::string viewer_row(int r) const { return row_text(3 + r, 10, 69); }
    // The line number in the viewer's top row (0 for the empty line 0).
    int top_line() const {
        std::string s = viewer_row(0);
        return s[0] == 'L' ? std::stoi(s.substr(1)) : s == std::string(60, ' ') ? 0 : -1;
    }
};

TEST_F(HelpTest, StatusWindowValuesAndGlyphCells) {
    give_buffer(60000, 50000);
    ed.cur_page = 20;
    ed.cur_x = 5;
    ed.cur_y = 3;
    ed.disk_drive = 2;
    ed.start_sector = -1;
    // A page is 25 rows of 80 bytes, 2000 in all: 40000 + 240 + 5 = 40245, the figure the Data
    // position row must show.
    const int32_t pos = 20 * 2000 + 3 * 80 + 5;
    // The bytes 0 and 255 both show as character 254 and are told apart by colour, 0x10 against
    // 0x14. The other values here show as themselves in 0x17, even the control code 7. A cursor
    // with no data under it shows '-' in 0x12. The number in brackets is hexadecimal, two wide and
    // filled with a blank: 65 gives (41), 0 gives ( 0).
    struct Case {
        uint8_t symbol;
        int under;      // byte put under the cursor, -1: the cursor past data_len
        const char* symbol_text, *under_text;
        uint8_t symbol_ch, symbol_attr, under_ch, under_attr;
    } cases[] = {
        {0, 65, "( 0)", "(41)", 254, 0x10, 'A', 0x17},
        {65, 255, "(41)", "(ff)", 'A', 0x17, 254, 0x14},
        {255, 0, "(ff)", "( 0)", 254, 0x14, 254, 0x10},
        {7, -1, "( 7)", "( 0)", 7, 0x17, '-', 0x12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        ed.cur_symbol = c.symbol;
        // With data_len equal to pos the last byte of the data is pos - 1, so the cursor stands
        // just past the data. The buffer still holds the 0 of the case before at pos, yet the
        // window must show '-' and not the glyph for 0.
        ed.data_len = c.under < 0 ? pos : 50000;
        if (c.under >= 0) ed.edit_buf[pos] = static_cast<uint8_t>(c.under);
        const KeyWait wait = run_until_key_wait(show_help);
        EXPECT_EQ(row_text(4, 24, 60).substr(0, 37), "+======= TRELVOX Help screen =======+");
        EXPECT_EQ(row_text(6, 25, 59), "  Current page   : 20              ");
        EXPECT_EQ(row_text(7, 25, 59), "  X position     : 5               ");
        EXPECT_EQ(row_text(8, 25, 59), "  Y position     : 3               ");
        EXPECT_EQ(row_text(9, 25, 59), "  Data position  : 40245           ");
        EXPECT_EQ(row_text(10, 25, 43), "  Current symbol : ");
        // The text comparisons leave out column 44, which holds the glyph; its character and
        // colour are checked on their own below.
        EXPECT_EQ(row_text(10, 45, 50), std::string(" ") + c.symbol_text + " ");
        EXPECT_EQ(row_text(11, 25, 43), "  Under cursor   : ");
        EXPECT_EQ(row_text(11, 45, 50), std::string(" ") + c.under_text + " ");
        EXPECT_EQ(ch_at(44, 10), c.symbol_ch);
        EXPECT_EQ(attr_at(44, 10), c.symbol_attr);
        EXPECT_EQ(ch_at(44, 11), c.under_ch);
        EXPECT_EQ(attr_at(44, 11), c.under_attr);
        // The cell to the left of the glyph keeps the window's colour, so the glyph's colour must
        // not begin a cell early.
        EXPECT_EQ(attr_at(43, 10), 0x17);
        // The row has 35 cells, 19 of them for the label. The remaining 16 hold the number and its
        // blanks: 40245 or 50000 leaves 11 blanks.
        EXPECT_EQ(row_text(12, 25, 59), "  Total length   : " + std::to_string(ed.data_len) +
                                            std::string(16 - std::to_string(ed.data_len).size(), ' '));
        EXPECT_EQ(row_text(13, 25, 59), "  Drive          : C               ");
        EXPECT_EQ(row_text(14, 25, 59), "  Starting sector: -1              ");
        EXPECT_EQ(row_text(16, 25, 59), "  Press H for more help            ");
        if (&c == &cases[0]) {
            EXPECT_TRUE(matches_golden("status_screen", wait.screen));
        }
    }
}

// A drive key that is no letter (an arrow key gives the character 0) leaves
// any byte as the drive's character: the status window shows that cell as it
// is and keeps its rows.
TEST_F(HelpTest, DriveThatIsNoLetterKeepsTheLayout) {
    give_buffer(4000, 4000);
    ed.start_sector = 7;
    // The character is 'A' plus the drive number, kept to one byte: 65 - 55 = 10, 65 - 128 = -63
    // or 0xC1, 65 + 127 = 192 or 0xC0. The values 10 and 13 are a line feed and a carriage return,
    // which would move the cursor if they were printed as text and not put in the cell.
    struct Case {
        int8_t drive;
        uint8_t ch;
    } cases[] = {{0, 'A'}, {-65, 0}, {-55, 10}, {-52, 13}, {-37, 28}, {-128, 0xC1}, {127, 0xC0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.drive));
        ed.disk_drive = c.drive;
        run_until_key_wait(show_help);
        EXPECT_EQ(row_text(13, 25, 43), "  Drive          : ");
        EXPECT_EQ(ch_at(44, 13), c.ch);
        EXPECT_EQ(attr_at(44, 13), 0x17);
        // A character that moved the cursor would push what follows out of place. So the rest of
        // this row, the next value, the empty row 15 and the prompt on row 16 are all checked at
        // their usual places.
        EXPECT_EQ(row_text(13, 45, 59), std::string(15, ' '));
        EXPECT_EQ(row_text(14, 25, 59), "  Starting sector: 7               ");
        EXPECT_EQ(row_text(15, 25, 59), std::string(35, ' '));
        EXPECT_EQ(row_text(16, 25, 59), "  Press H for more help            ");
    }
}

TEST_F(HelpTest, AnyOtherKeyClosesAndIsUsedUp) {
    give_buffer(4000, 4000);
    // Taken once before the loop, so each round must bring back the very first screen, and
    // anything one round left behind would show.
    auto before = snapshot();
    // The set mixes letters, Esc and extended keys. An extended key such as Up reaches a DOS
    // program in two halves, a 0 and then a scan code. Taking only the first would leave the
    // second in pending_scan for whoever reads a key next.
    for (int key : {int('x'), int('q'), int(K_ESC), int(K_F1), int(K_UP), int('j')}) {
        keys({key});
        show_help();
        EXPECT_EQ(snapshot(), before) << key;
        EXPECT_EQ(ws.win_top, -1);
        EXPECT_TRUE(dev.keys.empty());
        EXPECT_EQ(console.pending_scan, -1) << "no half of the key is left";
    }
}

TEST_F(HelpTest, HOrHOpensTheViewerOnLineZero) {
    // Bookmark 0 is 3 and not 0, so a viewer that opened at its first bookmark would show L3 on
    // top and fail the check.
    write_file("tvhelp.txt", help_file(100, {3, 10, 20, 30, 40, 50, 60, 70, 80, 82}));
    for (int key : {'H', 'h'}) {
        keys({key});
        const KeyWait wait = run_until_key_wait(show_help);
        EXPECT_EQ(wait.win_top, 1) << "screen 1 stays open under screen 2";
        EXPECT_EQ(row_text(2, 9, 71), "+" + std::string(19, '=') + " TRELVOX Help screen 2 " + std::string(19, '=') + "+");
        EXPECT_EQ(top_line(), 0) << "not B0";
        for (int r = 1; r < 18; r++) EXPECT_EQ(viewer_row(r).substr(0, 4), "L" + std::to_string(r) + std::string(3 - std::to_string(r).size(), ' '));
        // The window's interior is columns 10 to 70 and rows 3 to 21, 61 by 19 cells, while the
        // text takes 60 by 18. The last column and the last row therefore have to stay blank.
        EXPECT_EQ(row_text(21, 10, 70), std::string(61, ' ')) << "row 18 stays blank";
        EXPECT_EQ(ch_at(70, 3), ' ') << "column 60 stays blank";
        EXPECT_TRUE(matches_golden("help_screen_2", wait.screen));
    }
}

TEST_F(HelpTest, ViewerKeys) {
    write_file("tvhelp.txt", help_file(100, {3, 10, 20, 30, 40, 50, 60, 70, 80, 82}));
    struct Case {
        std::vector<int> keys;
        int top;
    } cases[] = {
        {{}, 0},
        {{K_PGUP}, 0},
        {{K_PGDN}, 10},
        {{K_PGDN, K_PGDN, K_PGUP}, 10},
        {{'5', K_PGDN}, 60},
        {{'5', K_PGUP}, 40},
        {{'0'}, 3},
        {{'9', K_PGDN}, 82},
        {{K_UP}, 0},
        {{K_DOWN, K_DOWN, K_DOWN}, 3},
        {{'9', K_DOWN}, 82},
        {{'9', K_UP}, 81},
        {{'x', K_LEFT, K_HOME, K_F1, 13}, 0},
    };
    for (const Case& c : cases) {
        // Calls to keys add to the same script, so the H that opens the viewer is followed by the
        // keys of the case.
        keys({'H'});
        for (int k : c.keys) keys({k});
        run_until_key_wait(show_help);
        EXPECT_EQ(top_line(), c.top) << ::testing::PrintToString(c.keys);
        if (c.top == 82) {
            EXPECT_EQ(viewer_row(17).substr(0, 4), "L99 ") << "the last line on the bottom row";
        }
    }
}

TEST_F(HelpTest, EscClosesBothWindows) {
    write_file("tvhelp.txt", help_file(30, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    give_buffer(4000, 4000);
    auto before = snapshot();
    // Down and 3 move the view before Esc, so both windows are closed from a scrolled text, and
    // one Esc has to be enough for the two.
    keys({'h', K_DOWN, '3', K_ESC});
    show_help();
    EXPECT_EQ(ws.win_top, -1);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(HelpTest, InstalledCopyWhenTheCurrentDirectoryHasNone) {
    write_file("share/tvhelp.txt", help_file(20, {0, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
    const std::string share = (dir / "share").string();
    help_dir_set(share.c_str());
    keys({'H', '9'});
    run_until_key_wait(show_help);
    EXPECT_EQ(top_line(), 2);
    // A copy in the current directory comes first.
    write_file("tvhelp.txt", "18\n0 0 0 0 0 0 0 0 0 0\nhere\n");
    keys({'H'});
    run_until_key_wait(show_help);
    EXPECT_EQ(viewer_row(1).substr(0, 5), "here ");
}

TEST_F(HelpTest, MissingHelpFileShowsTheErrorAndClosesScreenOne) {
    give_buffer(4000, 4000);
    auto before = snapshot();
    // The x answers the error box. No further key is needed: when the box closes, show_help ends
    // and takes screen 1 with it.
    keys({'H', 'x'});
    show_help();
    EXPECT_EQ(ws.win_top, -1);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(watch.ever_showed(12, "  No such file or directory             "));

    // Without the x the run stops inside the error box, so the windows can be seen stacked: screen
    // 1 is window 0 and the box is window 1.
    keys({'H'});
    const KeyWait wait = run_until_key_wait(show_help);
    EXPECT_EQ(row_text(12, 20, 59), "  No such file or directory             ");
    EXPECT_EQ(wait.win_top, 1) << "the error box over screen 1";
}

// A FIFO named tvhelp.txt is no help file: the open fails at once, where it
// would wait for a writer that never comes, and the failure is shown rather
// than passed over for the program's own copy.
TEST_F(HelpTest, AFifoAsHelpFileShowsTheErrorAtOnce) {
    // This copy could be opened, so a fallback to it would bring up the viewer and no error
    // message.
    write_file("share/tvhelp.txt", help_file(20, {0, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
    const std::string share = (dir / "share").string();
    help_dir_set(share.c_str());
    give_buffer(4000, 4000);
    ASSERT_EQ(mkfifo("tvhelp.txt", 0600), 0);
    auto before = snapshot();
    // The x closes the error box. Had the viewer opened instead, it would ignore the x and wait
    // for another key.
    keys({'H', 'x'});
    EXPECT_TRUE(ends_in_time((dir / "tvhelp.txt").string(), [] { show_help(); }))
        << "the help waited for the FIFO";
    EXPECT_EQ(ws.win_top, -1);
    EXPECT_TRUE(dev.keys.empty());
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(watch.ever_showed(12, "  No such device or address"));
}

// A help file outside the format is held inside it: only lines that were in
// the file are shown, the count and the bookmarks stay where the viewer can go.
TEST_F(HelpTest, BrokenHelpFiles) {
    const std::string long_line(70, 'x');
    // In the hex and octal case, substr(4) takes "20" and two line ends off the built file, so
    // that L1 to L19 follow the hand-written header. There 0x14 is 20 lines, which puts the
    // highest bookmark at 2, and 010 is held to that.
    struct Case {
        const char* what;
        std::string text;
        // line_count is what the viewer scrolls by, lines_read what the file gave. The count drops
        // to the lines found but never below 18: 100 promised with 30 present gives 30 and 30, 100
        // promised with 5 present gives 18 and 5. An empty file gives 18 and 0.
        int line_count, lines_read;
        // The limit comes from the count as kept, not as written in the file: 318 - 18 = 300 holds
        // 390, 30 - 18 = 12 holds 90, and 40 - 18 = 22 holds 23 and 0x7fffffff, which is too wide
        // for the int16_t it ends up in. A negative bookmark becomes 0.
        std::vector<int> marks; // the ten bookmarks as kept
        int check_line;
        std::string check_text;
    } cases[] = {
        {"count above the table", help_file(400, {0, 0, 0, 0, 0, 0, 0, 0, 0, 390}), 318, 318,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 300}, 317, "L317"},
        {"count below a screen", help_file(5, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 40), 18, 18,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 17, "L17"},
        {"fewer lines than the count", help_file(100, {90, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 30), 30, 30,
         {12, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 29, "L29"},
        {"fewer lines than a screen", help_file(100, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5), 18, 5,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4, "L4"},
        {"bookmarks outside", help_file(40, {-5, 23, 22, 0x7fffffff, 0, 0, 0, 0, 0, 0}), 40, 40,
         {0, 22, 22, 22, 0, 0, 0, 0, 0, 0}, 39, "L39"},
        {"long line", "20\n0 0 0 0 0 0 0 0 0 0\nL1\n" + long_line + "\nL3\n", 18, 4,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, std::string(58, 'x')},
        {"line after a long line", "20\n0 0 0 0 0 0 0 0 0 0\nL1\n" + long_line + "\nL3\n", 18, 4,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3, "L3"},
        {"last line without a line end", "18\n0 0 0 0 0 0 0 0 0 0\nL1\nend", 18, 3,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, "end"},
        {"numbers that are not there", "lots of help\nmore\n", 18, 2,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, "lots of help"},
        {"hex and octal", "0x14\n010 0 0 0 0 0 0 0 0 0x2\n" + help_file(20, {}, 20).substr(4), 20, 20,
         {2, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 0, ""},
        {"empty file", "", 18, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, ""},
        {"text mode", "18\r\n0 0 0 0 0 0 0 0 0 0\r\nL1\r\nL2\x1aL3\n", 18, 3,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, "L2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("tvhelp.txt", c.text);
        DosFile* f = dos_fopen("tvhelp.txt", "rt");
        ASSERT_NE(f, nullptr);
        // A new blank table for each case, so a line left by an earlier case cannot pass as read
        // by this one.
        HelpText text;
        read_help(f, text);
        dos_fclose(f);
        EXPECT_EQ(text.line_count, c.line_count);
        EXPECT_EQ(text.lines_read, c.lines_read);
        EXPECT_EQ(std::vector<int>(text.bookmarks, text.bookmarks + 10), c.marks);
        EXPECT_EQ(std::string(text.lines[c.check_line]), c.check_text);
        // The viewer shows 18 rows even when the file gave fewer, so the table must be empty from
        // lines_read on. ASSERT stops at the first bad line and spares a report for each of the
        // rest.
        for (int i = text.lines_read; i < help_max_lines; i++) ASSERT_EQ(text.lines[i][0], '\0') << i;
    }
}

TEST_F(HelpTest, ShortFileShowsBlankRowsAndDoesNotScroll) {
    // Five lines bring the count of 100 down to 18, so the highest top line is 18 - 18 = 0 and
    // every bookmark of 50 becomes 0. Neither Down, a digit nor PgDn can then move the view.
    write_file("tvhelp.txt", help_file(100, {50, 50, 50, 50, 50, 50, 50, 50, 50, 50}, 5));
    keys({'H', K_DOWN, K_DOWN, '7', K_PGDN});
    run_until_key_wait(show_help);
    EXPECT_EQ(top_line(), 0);
    EXPECT_EQ(viewer_row(4).substr(0, 3), "L4 ");
    for (int r = 5; r < 18; r++) EXPECT_EQ(viewer_row(r), std::string(60, ' ')) << r;
}

// The help texts shipped with the programs, the Linux one and the source of
// the DOS one, by their paths in the checkout.
class ShippedHelpFile : public ::testing::TestWithParam<const char*> {
  protected:
    // The macro has to be a string literal, since it is joined to "/" at compile time.
    std::string path() const { return std::string(TRELVOX_SOURCE_DIR "/") + GetParam(); }
    std::string text() const {
        std::ifstream in(path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};
INSTANTIATE_TEST_SUITE_P(Both, ShippedHelpFile, ::testing::Values("data/tvhelp.txt", "data/tvhelp-dos.txt"));

// Each keeps to the help file's format.
TEST_P(ShippedHelpFile, KeepsToTheFormat) {
    std::ifstream in(path(), std::ios::binary);
    ASSERT_TRUE(in) << path();
    std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), '\n') << "the last line ends too";
    EXPECT_EQ(all.find('\r'), std::string::npos);
    EXPECT_EQ(all.find('\t'), std::string::npos);
    std::vector<std::string> lines;
    std::istringstream text(all);
    for (std::string l; std::getline(text, l);) lines.push_back(l);
    // An ASSERT, because lines[0] and lines[1] are used right after.
    ASSERT_GE(lines.size(), 2u);
    int n = std::stoi(lines[0]);
    EXPECT_GE(n, 18);
    EXPECT_LE(n, 318);
    EXPECT_EQ(static_cast<int>(lines.size()), n + 1) << "the count, the bookmarks, lines 1 to N - 1";
    std::istringstream marks(lines[1]);
    std::vector<int> b;
    for (int m; marks >> m;) b.push_back(m);
    ASSERT_EQ(b.size(), 10u);
    for (size_t i = 0; i < b.size(); i++) {
        EXPECT_GE(b[i], 0) << i;
        EXPECT_LE(b[i], n - 18) << i;
        if (i > 0) {
            EXPECT_GT(b[i], b[i - 1]) << "PgDn steps forward through the sections";
        }
        // A bookmark puts a section's heading in the top row: viewer line k
        // is file line k + 1, and a heading follows a blank line.
        EXPECT_FALSE(lines[b[i] + 1].empty()) << "bookmark " << i;
        // For a bookmark of 40 the heading is lines[41] and the blank line lines[40]. A bookmark
        // of 1 is let off because the line above its heading is the bookmark line itself, which is
        // not blank.
        EXPECT_TRUE(b[i] == 1 || lines[b[i]].empty()) << "bookmark " << i;
    }
    for (size_t i = 0; i < lines.size(); i++) {
        EXPECT_LE(lines[i].size(), 58u) << "line " << i;
        for (unsigned char ch : lines[i]) EXPECT_TRUE(ch >= 32 && ch < 127) << "line " << i;
    }
    // Read as the viewer reads it, nothing is cut or held.
    DosFile* f = dos_fopen(path().c_str(), "rt");
    ASSERT_NE(f, nullptr);
    HelpText help;
    read_help(f, help);
    dos_fclose(f);
    // Equal counts mean that the reader neither raised nor lowered the number in the file, and the
    // equal bookmarks that none was moved.
    EXPECT_EQ(help.line_count, n);
    EXPECT_EQ(help.lines_read, n);
    EXPECT_EQ(std::vector<int>(help.bookmarks, help.bookmarks + 10), b);
}

// As the viewer shows it, every heading is underlined to its own length, and
// every bookmark puts a heading with its underline at the top.
TEST_P(ShippedHelpFile, UnderlinesMatchTheirHeadings) {
    DosFile* f = dos_fopen(path().c_str(), "rt");
    ASSERT_NE(f, nullptr);
    HelpText help;
    read_help(f, help);
    dos_fclose(f);
    // An underline is three or more characters, all '=' or all '-'. The length test keeps out
    // empty lines, for which find_first_not_of also gives npos.
    auto is_underline = [](const std::string& l) {
        return l.size() >= 3 && (l.find_first_not_of('=') == std::string::npos ||
                                 l.find_first_not_of('-') == std::string::npos);
    };
    int underlines = 0;
    for (int k = 1; k < help.lines_read; k++) {
        const std::string line = help.lines[k], heading = help.lines[k - 1];
        if (!is_underline(line)) continue;
        underlines++;
        EXPECT_EQ(line.size(), heading.size()) << "line " << k << " under \"" << heading << "\"";
    }
    // Without this floor a text with no underlines would pass, since the loop above would have
    // compared nothing.
    EXPECT_GE(underlines, 10);
    for (int i = 0; i < 10; i++) {
        const int m = help.bookmarks[i];
        // Makes sure that the line under the heading was really in the file before it is looked
        // at.
        ASSERT_LT(m + 1, help.lines_read) << "bookmark " << i;
        EXPECT_TRUE(is_underline(help.lines[m + 1])) << "bookmark " << i << ": " << help.lines[m];
    }
}

// Both say what the sorter does to long file names.
TEST_P(ShippedHelpFile, SaysTheSorterClearsLongFileNames) {
    std::string all = text();
    // A phrase may run over a line end in the help text, so line ends count as blanks. The
    // continuation has to start in the first column, or the extra blanks would break the match.
    std::replace(all.begin(), all.end(), '\n', ' ');
    EXPECT_NE(all.find("attribute 0x0F, the long file names, so that only the short 8.3 names remain"),
              std::string::npos);
}

// The DOS help text is written for DOS: none of the Linux build's drive
// variables, device paths, locks, mounts or options, and the usage is /?.
TEST(ShippedDosHelpFile, NamesNothingOnlyLinuxHas) {
    std::ifstream in(TRELVOX_SOURCE_DIR "/data/tvhelp-dos.txt", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened reads as empty, and an empty text would pass the first loop
    // below.
    ASSERT_FALSE(all.empty());
    // The search minds case and finds parts of words: "tvhelp.txt" is barred here while
    // "TVHELP.TXT" is required below, and "image" would also catch "images".
    for (const char* linux_word : {"DRIVE_", "/dev/", "flock", "mount", "--help", "image", "tvhelp.txt",
                                   "trelvox ", "rootsort "})
        EXPECT_EQ(all.find(linux_word), std::string::npos) << linux_word;
    for (const char* dos_word : {"TRELVOX /?", "TRELVOX A 0 1474560", "XMS", "TVHELP.TXT", "ERRORLEVEL"})
        EXPECT_NE(all.find(dos_word), std::string::npos) << dos_word;
}

} // namespace
