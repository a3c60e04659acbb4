// Window text output, scrolling and line input.
#include "ui/window_text.h"

#include "testing/headless_fixture.h"
#include "ui/console.h"
#include "ui/window_stack.h"

namespace {
using WindowTextTest = HeadlessTest;

TEST_F(WindowTextTest, WrapAtWidthAndScrollAtTheBottom) {
    win_open(10, 5, 4, 2, 0x17, 1, nullptr);
    win_puts("abcd");
    // The fourth character fills the row, and the wrap happens at once rather than with the next
    // character.
    EXPECT_EQ(win_current().cur_col, 0);
    EXPECT_EQ(win_current().cur_row, 1);
    // The h written below lands on this very cell and gives it 0x17 before the scroll, so 0x5A is
    // gone from both rows afterwards.
    screen_cells[(6 * 80 + 13) * 2 + 1] = 0x5A; // a colour on the last row
    win_puts("efgh");
    // The last row scrolled up; the new last row is blank with its colours kept.
    EXPECT_EQ(row_text(5, 10, 13), "efgh");
    EXPECT_EQ(row_text(6, 10, 13), "    ");
    EXPECT_EQ(attr_at(13, 6), 0x17) << "the scroll moved the written row's attributes";
    EXPECT_EQ(attr_at(13, 5), 0x17);
    // The scroll takes the cursor row back from 2 to 1, the last row of a window two high.
    EXPECT_EQ(win_current().cur_row, 1);
    EXPECT_EQ(win_current().cur_col, 0);
    win_close();
}

TEST_F(WindowTextTest, ScrollMovesAttributesAndKeepsLastRowColours) {
    win_open(10, 5, 4, 3, 0x17, 1, nullptr);
    // Three characters in four columns do not wrap, so the cursor ends on row 2, the last one.
    win_puts("111\n222\n333");
    screen_cells[(6 * 80 + 10) * 2 + 1] = 0x2A; // row 1's first cell
    screen_cells[(7 * 80 + 11) * 2 + 1] = 0x3B; // row 2
    // Called on the last row, this scrolls: rows 1 and 2 move to rows 0 and 1 with their colours,
    // and row 2 gets blanks in its characters only.
    win_newline();
    EXPECT_EQ(row_text(5, 10, 12), "222");
    EXPECT_EQ(attr_at(10, 5), 0x2A);
    EXPECT_EQ(row_text(6, 10, 12), "333");
    EXPECT_EQ(attr_at(11, 6), 0x3B);
    EXPECT_EQ(row_text(7, 10, 12), "   ");
    // 0x3B now stands on two rows, moved up with the text and left behind in the blanked row.
    EXPECT_EQ(attr_at(11, 7), 0x3B) << "the last row keeps its attributes";
    win_close();
}

TEST_F(WindowTextTest, HeightOneWindowBlanksItsRow) {
    win_open(10, 5, 5, 1, 0x17, 1, nullptr);
    // win_puts sends 13 and then 10. The 13 moves past the only row, so that row is blanked and
    // the cursor row returns to 0.
    win_puts("abc\n");
    EXPECT_EQ(row_text(5, 10, 14), "     ");
    EXPECT_EQ(win_current().cur_row, 0);
    EXPECT_EQ(ch_at(10, 4), 205) << "nothing moved onto the border";
    win_close();
}

TEST_F(WindowTextTest, ThirteenAndTenAreSwapped) {
    win_open(10, 5, 20, 5, 0x17, 1, nullptr);
    win_puts("abc");
    win_putc(13);
    // Code 13 goes down a row and keeps the column; code 10 then returns to column 0 without
    // changing the row.
    EXPECT_EQ(win_current().cur_col, 3);
    EXPECT_EQ(win_current().cur_row, 1);
    win_putc(10);
    EXPECT_EQ(win_current().cur_col, 0);
    EXPECT_EQ(win_current().cur_row, 1);
    win_puts("x\n");
    EXPECT_EQ(win_current().cur_col, 0);
    // x is written on row 1, and the 13 that win_puts puts ahead of the 10 goes down to row 2.
    EXPECT_EQ(win_current().cur_row, 2);
    EXPECT_EQ(con_query().cursor_x, 11);
    // Window y 5 plus cursor row 2, plus 1 for the console's count from 1.
    EXPECT_EQ(con_query().cursor_y, 8);
    win_close();
}

TEST_F(WindowTextTest, PrintfFormats) {
    // Without a border the interior starts at the screen's top-left cell, so the text is read from
    // row 0, column 0.
    win_open(0, 0, 80, 3, 0x17, 0, nullptr);
    win_printf("%li|%2x|%2x|%3i%%|%c", -1L, 5, 0xab, 7, 'Q');
    // The output is fifteen characters; the last two columns show that nothing follows it.
    EXPECT_EQ(row_text(0, 0, 16), "-1| 5|ab|  7%|Q  ");
    win_close();
}

TEST_F(WindowTextTest, GetlineStopsAtMaxlenAndBackspaces) {
    win_open(10, 5, 40, 3, 0x17, 1, nullptr);
    type("ABCDEFGHIJKLMNOP"); // sixteen characters
    keys({8});
    // win_getline returns only on code 13, so the queued keys have to end with Enter.
    type("", true);
    char buf[16];
    win_getline(15, buf);
    EXPECT_STREQ(buf, "ABCDEFGHIJKLMN");
    // P came when fifteen characters were already held, so it was neither stored nor echoed.
    // Backspace then erased O, which leaves two blanks.
    EXPECT_EQ(row_text(5, 10, 25), "ABCDEFGHIJKLMN  ");
    win_close();
}

TEST_F(WindowTextTest, GetlineIgnoresLineFeedAndStoresArrowsAsTwoCodes) {
    win_open(10, 5, 40, 3, 0x17, 1, nullptr);
    // The first backspace finds an empty line and is ignored, and code 10 is dropped. The arrow
    // arrives as 0 and then 0x48, and both are stored.
    keys({8, 'a', 10, 256 + 0x48, 'b', 13});
    char buf[16];
    win_getline(15, buf);
    // Compared byte by byte, because the stored 0 would end a string comparison after the a.
    EXPECT_EQ(buf[0], 'a');
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(static_cast<uint8_t>(buf[2]), 0x48);
    EXPECT_EQ(buf[3], 'b');
    EXPECT_EQ(buf[4], 0);
    win_close();
}

TEST_F(WindowTextTest, GetlineEmptyLine) {
    win_open(10, 5, 40, 3, 0x17, 1, nullptr);
    keys({13});
    // Filled beforehand, so that a missing terminator would show.
    char buf[16] = "junk";
    win_getline(15, buf);
    EXPECT_STREQ(buf, "");
    win_close();
}

TEST_F(WindowTextTest, BackspaceAcrossAWrappedRow) {
    // In four columns, abcd fills row 0 and e stands alone on row 1.
    win_open(10, 5, 4, 3, 0x17, 1, nullptr);
    type("abcde");
    keys({8, 8});
    type("", true);
    char buf[16];
    win_getline(15, buf);
    EXPECT_STREQ(buf, "abc");
    // The second backspace steps from column 0 to the last column above. The blank written there
    // wraps the cursor down again, and a second step back returns it to column 3 of row 0.
    EXPECT_EQ(row_text(5, 10, 13), "abc ");
    EXPECT_EQ(row_text(6, 10, 13), "    ");
    // The cursor rests on the erased last cell of the row above.
    EXPECT_EQ(win_current().cur_col, 3);
    EXPECT_EQ(win_current().cur_row, 0);
    win_close();
}

TEST_F(WindowTextTest, BackspaceAtTopLeftStaysThere) {
    win_open(10, 5, 4, 3, 0x17, 1, nullptr);
    type("a");
    // Backspace steps from column 1 to 0, writes a blank, which moves the cursor on to column 1,
    // and steps back once more.
    keys({8, 13});
    char buf[4];
    win_getline(3, buf);
    EXPECT_EQ(ch_at(10, 5), ' ');
    EXPECT_EQ(win_current().cur_col, 0);
    EXPECT_EQ(win_current().cur_row, 0);
    win_close();
}

TEST_F(WindowTextTest, PutlinePadsToColumn59WithoutTouchingColours) {
    // At 61 columns the interior is one wider than the 60 that win_putline writes, so column 60
    // can show where it stops.
    win_open(10, 3, 61, 19, 0x17, 1, nullptr);
    win_puts("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    screen_cells[(3 * 80 + 15) * 2 + 1] = 0x71;
    int16_t col = win_current().cur_col, row = win_current().cur_row;
    // With an empty text all 60 columns are padding.
    win_putline("", 0);
    EXPECT_EQ(row_text(3, 10, 69), std::string(60, ' '));
    EXPECT_EQ(ch_at(70, 3), 'x') << "column 60 is left alone";
    EXPECT_EQ(attr_at(15, 3), 0x71);
    // Interior row 1 is screen row 4.
    win_putline("hello", 1);
    EXPECT_EQ(row_text(4, 10, 16), "hello  ");
    EXPECT_EQ(win_current().cur_col, col);
    EXPECT_EQ(win_current().cur_row, row);
    win_close();
}
} // namespace
