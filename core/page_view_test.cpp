// The page view's cells and the End key.
#include "core/page_view.h"

#include "core/editor_state.h"
#include "testing/golden_screen.h"
#include "testing/headless_fixture.h"
#include "ui/console.h"

namespace {
// Checks how bytes of the edit buffer turn into screen cells and where End puts the cursor. The
// tests share the global ed: they set the data length and page by hand, call the page view, then
// read character and attribute back from the screen. The buffer starts with no data in it, so a
// test has to set data_len first if it wants anything but filler.
class PageViewTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        give_buffer(8000, 0);
    }
};

TEST_F(PageViewTest, CellTable) {
    ed.edit_buf[0] = 0;
    ed.edit_buf[1] = 255;
    ed.edit_buf[2] = 45;
    // Cell 2 holds a real minus sign and cell 4 is filler: both show character 45, so only the
    // attribute, 0x07 against 0x02, tells them apart.
    ed.edit_buf[3] = 'A';
    ed.data_len = 4;
    ed.edit_buf[4] = 'Z'; // past the data: never shown
    draw_page();
    struct { int cell; uint8_t ch, attr; } cases[] = {
        {0, 254, 0x01}, {1, 7, 0x04}, {2, 45, 0x07}, {3, 'A', 0x07}, {4, 45, 0x02}, {1999, 45, 0x02},
    };
    for (auto& c : cases) {
        EXPECT_EQ(ch_at(c.cell % 80, c.cell / 80), c.ch) << c.cell;
        EXPECT_EQ(attr_at(c.cell % 80, c.cell / 80), c.attr) << c.cell;
    }
    EXPECT_TRUE(matches_golden("page_cells", screen_cells));
}

TEST_F(PageViewTest, EmptyBufferIsAllFiller) {
    ed.cur_page = 3;
    draw_page();
    for (int i = 0; i < 2000; i++) {
        ASSERT_EQ(ch_at(i % 80, i / 80), 45);
        ASSERT_EQ(attr_at(i % 80, i / 80), 0x02);
    }
}

TEST_F(PageViewTest, LastPageEndsInFiller) {
    ed.data_len = 2005;
    ed.cur_page = 1;
    draw_page();
    // Page 1 starts at position 2000, so cell 4 is the last data byte, 2004, and cell 5 is the
    // first past it.
    EXPECT_EQ(ch_at(4, 0), ed.edit_buf[2004]);
    EXPECT_EQ(attr_at(5, 0), 0x02);
}

TEST_F(PageViewTest, ShowByteWritesOneCell) {
    ed.data_len = 10;
    draw_page();
    std::string before = screen_text();
    show_byte(81, 'k');
    std::string after = screen_text();
    int diffs = 0;
    for (size_t i = 0; i < before.size(); i++) diffs += before[i] != after[i];
    EXPECT_EQ(diffs, 0) << "cell 81 lies past the data and keeps its filler";
    show_byte(5, 'k');
    EXPECT_EQ(ch_at(5, 0), 'k');
}

struct EndCase {
    int32_t data_len;
    int16_t page_before;
    int16_t x, y, page;
    bool redrawn;
};

class EndKey : public PageViewTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndKey, MovesToTheLastByte) {
    const EndCase& c = GetParam();
    ed.data_len = c.data_len;
    ed.cur_page = c.page_before;
    ed.cur_x = 5;
    ed.cur_y = 6;
    // A redraw writes all the cells of the page, so this mark survives only when End leaves the
    // page undrawn.
    screen_cells[2 * 1234] = '@';
    goto_last_byte();
    EXPECT_EQ(ed.cur_x, c.x);
    EXPECT_EQ(ed.cur_y, c.y);
    EXPECT_EQ(ed.cur_page, c.page);
    EXPECT_EQ(screen_cells[2 * 1234] != '@', c.redrawn);
}

// With 2001 bytes the last position is 2000: column 2000 % 80 = 0, row 25 % 25 = 0, page 1.
INSTANTIATE_TEST_SUITE_P(Lengths, EndKey,
                         ::testing::Values(EndCase{0, 0, 5, 6, 0, false},
                                           EndCase{2000, 0, 79, 24, 0, false},
                                           EndCase{2001, 0, 0, 0, 1, true},
                                           EndCase{2001, 1, 0, 0, 1, false},
                                           EndCase{8000, 1, 79, 24, 3, true}));
} // namespace
