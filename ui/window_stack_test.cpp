// The window stack over the headless console.
#include "ui/window_stack.h"

#include "testing/headless_fixture.h"
#include "ui/console.h"
#include "ui/window_text.h"

#include <cstring>
#include <vector>

namespace {
class WindowStackTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // A screen where every cell differs, so a misplaced restore shows.
        for (int i = 0; i < 2000; i++) {
            // Neighbours in a row differ by 13 in character and 5 in attribute; cells one row
            // apart differ by 80 * 13 mod 256 = 16 in character. A shift by one column or one row
            // therefore changes what is read.
            screen_cells[2 * i] = static_cast<uint8_t>(i * 13);
            screen_cells[2 * i + 1] = static_cast<uint8_t>(i * 5 + 1);
        }
        con_set_attr(0x07);
        // Away from the record's default of 1, 1, so a cursor position that was never saved would
        // be noticed.
        con_gotoxy(7, 9);
    }
    // 80 columns by 25 rows at two bytes a cell make 4000 bytes.
    std::vector<uint8_t> snapshot() const { return {screen_cells, screen_cells + 4000}; }
};

TEST_F(WindowStackTest, CloseRestoresEveryCellAttributeAndCursor) {
    auto before = snapshot();
    // With its borders the window covers columns 9 to 40 and rows 4 to 13, and all of these cells
    // have to come back from the block.
    win_open(10, 5, 30, 8, 0x1F, 1, " Title ");
    EXPECT_EQ(con_query().attr, 0x1F);
    win_printf("some text\nmore");
    win_close();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(con_query().attr, 0x07);
    EXPECT_EQ(con_query().cursor_x, 7);
    EXPECT_EQ(con_query().cursor_y, 9);
    EXPECT_EQ(ws.win_top, -1);
}

TEST_F(WindowStackTest, OverlappingNestedWindowsRestoreInTurn) {
    auto before = snapshot();
    win_open(5, 3, 40, 10, 0x17, 1, nullptr);
    win_puts("lower window");
    // Taken after the text is written, because the upper window must give back the lower one's
    // text and border, not only the page behind them.
    auto with_lower = snapshot();
    // The outer rectangles share columns 29 to 45 and rows 7 to 13. The twelve characters written
    // below leave the lower cursor at column 12 of row 0, which is 18, 4 for the console.
    win_open(30, 8, 30, 10, 0x4E, 1, " Upper ");
    win_puts("upper");
    win_close();
    EXPECT_EQ(snapshot(), with_lower);
    EXPECT_EQ(con_query().attr, 0x17);
    // The screen cursor goes back onto the lower window's cursor.
    EXPECT_EQ(con_query().cursor_x, 5 + 12 + 1);
    EXPECT_EQ(con_query().cursor_y, 3 + 0 + 1);
    win_close();
    EXPECT_EQ(snapshot(), before);
}

// The four flags say which borders are expected for this position, size and frame value.
struct BorderCase {
    int16_t x, y, width, height;
    uint8_t frame;
    bool left, right, top, bottom;
};

class WindowBorders : public WindowStackTest, public ::testing::WithParamInterface<BorderCase> {};

// One cell stands for each side. A corner is looked for only where both of its sides are expected.
TEST_P(WindowBorders, DrawnWhereTheyFit) {
    const BorderCase& b = GetParam();
    auto before = snapshot();
    win_open(b.x, b.y, b.width, b.height, 0x1F, b.frame, nullptr);
    const Window& w = win_current();
    EXPECT_EQ(w.border_left, b.left);
    EXPECT_EQ(w.border_right, b.right);
    EXPECT_EQ(w.border_top, b.top);
    EXPECT_EQ(w.border_bottom, b.bottom);
    if (b.left) {
        EXPECT_EQ(ch_at(b.x - 1, b.y), 186);
    }
    if (b.right) {
        EXPECT_EQ(ch_at(b.x + b.width, b.y), 186);
    }
    if (b.top) {
        EXPECT_EQ(ch_at(b.x, b.y - 1), 205);
    }
    if (b.bottom) {
        EXPECT_EQ(ch_at(b.x, b.y + b.height), 205);
    }
    if (b.top && b.left) {
        EXPECT_EQ(ch_at(b.x - 1, b.y - 1), 201);
    }
    if (b.top && b.right) {
        EXPECT_EQ(ch_at(b.x + b.width, b.y - 1), 187);
    }
    if (b.bottom && b.left) {
        EXPECT_EQ(ch_at(b.x - 1, b.y + b.height), 200);
    }
    if (b.bottom && b.right) {
        EXPECT_EQ(ch_at(b.x + b.width, b.y + b.height), 188);
    }
    // A cell just outside the outer rectangle stays as it was.
    if (!b.left && b.x > 0) {
        // Only the two unframed cases get here: each framed case either has a left border or
        // starts at column 0.
        EXPECT_EQ(ch_at(b.x - 1, b.y), before[((b.y) * 80 + b.x - 1) * 2]);
    }
    if (!b.top && b.y > 0) {
        EXPECT_EQ(ch_at(b.x, b.y - 1), before[((b.y - 1) * 80 + b.x) * 2]);
    }
    // Interior blanked in the window's colour.
    EXPECT_EQ(ch_at(b.x, b.y), ' ');
    // The far corner of the interior, to show that the blanking reaches its last column and row.
    EXPECT_EQ(attr_at(b.x + b.width - 1, b.y + b.height - 1), 0x1F);
    win_close();
    EXPECT_EQ(snapshot(), before);
}

// The cases lie on both sides of each limit. The full-screen window has no room for a border and
// saves all 4000 bytes; the last two show that frame values 0 and 2 draw nothing.
INSTANTIATE_TEST_SUITE_P(
    Edges, WindowBorders,
    ::testing::Values(BorderCase{0, 5, 20, 5, 1, false, true, true, true},
                      BorderCase{60, 5, 19, 5, 1, true, true, true, true},  // x + width 79
                      BorderCase{60, 5, 20, 5, 1, true, false, true, true}, // x + width 80
                      BorderCase{10, 0, 20, 5, 1, true, true, false, true},
                      BorderCase{10, 19, 20, 5, 1, true, true, true, true}, // y + height 24
                      BorderCase{10, 20, 20, 5, 1, true, true, true, false}, // y + height 25
                      BorderCase{0, 0, 80, 25, 1, false, false, false, false},
                      BorderCase{10, 5, 20, 5, 0, false, false, false, false},
                      BorderCase{10, 5, 20, 5, 2, false, false, false, false}));

TEST_F(WindowStackTest, FrameOtherThanOneSavesOnlyTheInterior) {
    auto before = snapshot();
    win_open(10, 5, 20, 5, 0x30, 2, nullptr);
    // Column 9 is where a left border would stand. Both bytes are compared, since blanking alone
    // would already change the colour.
    EXPECT_EQ(ch_at(9, 5), before[(5 * 80 + 9) * 2]);
    EXPECT_EQ(attr_at(9, 5), before[(5 * 80 + 9) * 2 + 1]);
    EXPECT_EQ(attr_at(10, 5), 0x30);
    win_close();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(WindowStackTest, TitleCentredWithOddRemainderOnTheRight) {
    // " Symbol selection " is 18 characters in 20 columns: column 1.
    win_open(30, 3, 20, 18, 0x1F, 1, " Symbol selection ");
    // (20 - 18) / 2 = 1, so one border cell shows on each side. The expected strings show how
    // row_text renders border characters: = for a horizontal line, + for a corner.
    EXPECT_EQ(row_text(2, 30, 49), "= Symbol selection =");
    EXPECT_EQ(win_current().cur_col, 0);
    // The title was written on row -1, and its two line feeds moved the cursor to row 0 and then
    // row 1.
    EXPECT_EQ(win_current().cur_row, 1);
    win_close();
    // 5 characters in 10 columns: column 2, three border cells on the right.
    win_open(10, 3, 10, 4, 0x1F, 1, " abc ");
    // (10 - 5) / 2 = 2 by integer division. The range takes in both corners, twelve cells in all.
    EXPECT_EQ(row_text(2, 9, 20), "+== abc ===+");
    win_close();
}

TEST_F(WindowStackTest, TitleLongerThanWindowWrapsOntoRowZero) {
    // Ten characters do not fit in six columns, so the title starts at column 0 of the border row.
    // F fills the last column, which wraps the cursor to row 0 for the other four.
    win_open(10, 5, 6, 4, 0x1F, 1, "ABCDEFGHIJ");
    EXPECT_EQ(row_text(4, 10, 15), "ABCDEF");
    EXPECT_EQ(row_text(5, 10, 15), "GHIJ  ");
    win_close();
}

TEST_F(WindowStackTest, TitleWithoutTopBorderGoesOnRowOne) {
    win_open(10, 0, 30, 6, 0x1F, 1, " T ");
    // (30 - 3) / 2 = 13, counted from the window's left edge.
    EXPECT_EQ(row_text(1, 10, 39).find(" T "), 13u);
    EXPECT_EQ(win_current().cur_col, 0);
    // From row 1 the two line feeds lead to row 3.
    EXPECT_EQ(win_current().cur_row, 3);
    win_close();
}

TEST_F(WindowStackTest, NullTitleLeavesCursorAtTopLeft) {
    win_open(10, 5, 30, 6, 0x1F, 1, nullptr);
    EXPECT_EQ(win_current().cur_col, 0);
    EXPECT_EQ(win_current().cur_row, 0);
    EXPECT_EQ(win_current().title[0], '\0');
    // Column 25 is in the middle of the top border, where a title would have been written over the
    // line.
    EXPECT_EQ(ch_at(25, 4), 205);
    EXPECT_EQ(con_query().cursor_x, 11);
    EXPECT_EQ(con_query().cursor_y, 6);
    win_close();
}

TEST_F(WindowStackTest, FortyColumnRoundTrip) {
    con_set_mode(1);
    for (int i = 0; i < 1000; i++) {
        screen_cells[2 * i] = static_cast<uint8_t>('A' + i % 26);
        screen_cells[2 * i + 1] = static_cast<uint8_t>(i % 16);
    }
    std::vector<uint8_t> narrow(screen_cells, screen_cells + 2000);
    // Column 50 exists only once the screen is in 80 columns; win_open switches before it draws.
    win_open(50, 10, 10, 3, 0x1F, 1, nullptr);
    EXPECT_EQ(con_query().mode, 3);
    EXPECT_EQ(ws.narrow_switched, 1);
    // Row 2, column 5 of the 40-column screen is now row 2, column 10.
    EXPECT_EQ(ch_at(10, 2), narrow[(2 * 40 + 5) * 2]);
    EXPECT_EQ(attr_at(10, 2), narrow[(2 * 40 + 5) * 2 + 1]);
    // The stack is not empty now, so this window must not widen the screen a second time.
    win_open(60, 15, 5, 2, 0x4E, 1, nullptr);
    win_close();
    EXPECT_EQ(con_query().mode, 3) << "only the last close switches back";
    win_close();
    EXPECT_EQ(con_query().mode, 1);
    EXPECT_EQ(ws.narrow_switched, 0);
    // Also shows that the window's cells were put back before the even columns were gathered.
    EXPECT_EQ(std::vector<uint8_t>(screen_cells, screen_cells + 2000), narrow);
}

TEST_F(WindowStackTest, ReopenDrawsTheSameFrameBlank) {
    win_open(10, 5, 30, 6, 0x17, 1, " Again ");
    win_puts("text");
    // The whole screen row is kept, border, title and the page on both sides.
    auto drawn_title = row_text(4);
    win_close();
    win_reopen();
    EXPECT_EQ(row_text(4), drawn_title);
    // The title left the cursor on row 1, so the text stood on screen row 6, which must now be
    // blank.
    EXPECT_EQ(row_text(6, 10, 39), std::string(30, ' '));
    EXPECT_EQ(ws.win_top, 0);
    win_close();
}

TEST_F(WindowStackTest, ClearBlanksTheInteriorOnly) {
    win_open(10, 5, 30, 6, 0x17, 1, " C ");
    win_puts("text");
    // A colour unlike the window's, to show that win_clear writes attributes as well as blanks.
    screen_cells[(6 * 80 + 12) * 2 + 1] = 0x70;
    win_clear();
    EXPECT_EQ(row_text(6, 10, 39), std::string(30, ' '));
    EXPECT_EQ(attr_at(12, 6), 0x17);
    // The left border lies one column outside the interior and must survive.
    EXPECT_EQ(ch_at(9, 6), 186);
    EXPECT_EQ(win_current().cur_col, 0);
    EXPECT_EQ(win_current().cur_row, 0);
    EXPECT_EQ(con_query().cursor_x, 11);
    win_close();
}
} // namespace
