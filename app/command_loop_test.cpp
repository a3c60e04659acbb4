// The command loop's keys.
#include "app/command_loop.h"

#include "core/editor_state.h"
#include "core/getkey.h"
#include "core/page_view.h"
#include "testing/golden_screen.h"
#include "testing/headless_fixture.h"
#include "testing/key_wait.h"
#include "ui/console.h"
#include "ui/window_stack.h"

#include <cstring>
#include <string>

namespace {
// The tests feed keys to dispatch_key, or a key script to command_loop, and look at the shared
// editor state and the screen afterwards. A redraw is seen through the screen itself: mark()
// plants an '@' in the last cell, the key is dispatched, and redrawn() tells whether the mark is
// gone.
class CommandLoopTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        give_buffer(10000, 0);
    }
    // Marks the screen so that a redraw shows.
    void mark() { screen_cells[2 * 1999] = '@'; }
    // Cell 1999 is row 24, column 79, the last of the 80 by 25 page, and 2 * 1999 is its character
    // byte. The answer holds as long as the page drawn has no '@' of its own there.
    bool redrawn() const { return screen_cells[2 * 1999] != '@'; }
};

TEST_F(CommandLoopTest, ArrowsStopAtTheEdges) {
    // Each arrow gets one row at its limit and one a step short of it or further in: K_RIGHT from
    // 78 reaches 79, and from 79 stays.
    struct { int key; int16_t x, y, want_x, want_y; } cases[] = {
        {K_UP, 3, 0, 3, 0},     {K_UP, 3, 5, 3, 4},       {K_LEFT, 0, 5, 0, 5},
        {K_LEFT, 3, 5, 2, 5},   {K_RIGHT, 79, 5, 79, 5},  {K_RIGHT, 78, 5, 79, 5},
        {K_DOWN, 3, 24, 3, 24}, {K_DOWN, 3, 23, 3, 24},
    };
    for (auto& c : cases) {
        ed.cur_x = c.x;
        ed.cur_y = c.y;
        mark();
        EXPECT_TRUE(dispatch_key(c.key));
        EXPECT_EQ(ed.cur_x, c.want_x);
        EXPECT_EQ(ed.cur_y, c.want_y);
        EXPECT_FALSE(redrawn()) << "arrows never redraw";
    }
}

TEST_F(CommandLoopTest, PageDownStopsAtTheLastPage) {
    // A page shows 2000 bytes, so a length of 2000 still ends on page 0 and 2001 is the first to
    // open page 1.
    struct { int32_t data_len; int16_t from, to; } cases[] = {
        {0, 0, 0}, {1999, 0, 0}, {2000, 0, 0}, {2001, 0, 1}, {2001, 1, 1},
    };
    for (auto& c : cases) {
        ed.data_len = c.data_len;
        ed.cur_page = c.from;
        mark();
        dispatch_key(K_PGDN);
        EXPECT_EQ(ed.cur_page, c.to) << c.data_len;
        EXPECT_EQ(redrawn(), c.from != c.to) << c.data_len;
    }
}

TEST_F(CommandLoopTest, PageUpStopsAtPageZero) {
    ed.data_len = 6000;
    ed.cur_page = 1;
    mark();
    dispatch_key(K_PGUP);
    EXPECT_EQ(ed.cur_page, 0);
    EXPECT_TRUE(redrawn());
    // The first redraw wiped the mark; without a new one redrawn() would stay true whatever the
    // second key did.
    mark();
    dispatch_key(K_PGUP);
    EXPECT_EQ(ed.cur_page, 0);
    EXPECT_FALSE(redrawn());
}

TEST_F(CommandLoopTest, HomeAlwaysRedraws) {
    ed.data_len = 6000;
    mark();
    // The page is already 0 here, but the K_HOME row has no condition, so it draws even when
    // nothing moves.
    dispatch_key(K_HOME);
    EXPECT_TRUE(redrawn());
    ed.cur_page = 2;
    ed.cur_x = 7;
    ed.cur_y = 8;
    dispatch_key(K_HOME);
    EXPECT_EQ(ed.cur_page, 0);
    EXPECT_EQ(ed.cur_x, 0);
    EXPECT_EQ(ed.cur_y, 0);
}

TEST_F(CommandLoopTest, KeysThatDoNothing) {
    ed.data_len = 6000;
    ed.cur_x = 4;
    ed.cur_y = 4;
    // 'Q' belongs here because the quit row tests lower-case q alone.
    for (int key : {int(K_F1), int(K_ESC), int('Q'), int('z'), int(K_ENTER)}) {
        mark();
        EXPECT_TRUE(dispatch_key(key));
        EXPECT_EQ(ed.cur_x, 4);
        EXPECT_EQ(ed.cur_y, 4);
        EXPECT_EQ(ed.cur_page, 0);
        EXPECT_FALSE(redrawn());
        EXPECT_EQ(ws.win_top, -1);
    }
}

TEST_F(CommandLoopTest, F2TakesTheNextCharacter) {
    keys({'k'});
    dispatch_key(K_F2);
    EXPECT_EQ(ed.cur_symbol, 'k');
    // A key without a character code gives 0, and its scan code waits for the next read.
    keys({256 + 0x48});
    dispatch_key(K_F2);
    EXPECT_EQ(ed.cur_symbol, 0);
    EXPECT_EQ(con_getch(), 0x48);
}

TEST_F(CommandLoopTest, QuitOnlyOnYes) {
    // 27 is Escape. confirm_quit takes anything but Y or y as a no, and dispatch_key then returns
    // true.
    for (int answer : {int('n'), int('N'), 27, int('x')}) {
        keys({answer});
        EXPECT_TRUE(dispatch_key('q'));
    }
    keys({'y'});
    EXPECT_FALSE(dispatch_key('q'));
    keys({'Y'});
    EXPECT_FALSE(dispatch_key('q'));
}

TEST_F(CommandLoopTest, QuitQuestionOverThePage) {
    ed.data_len = 100;
    draw_page();
    // The question blocks on its key read, so the screen is taken at that wait, before win_close
    // removes the window.
    const KeyWait wait = run_until_key_wait([] { dispatch_key('q'); });
    EXPECT_TRUE(matches_golden("quit_question", wait.screen));
}

TEST_F(CommandLoopTest, LoopPlacesTheCursorAndEndsOnYes) {
    ed.cur_x = 9;
    ed.cur_y = 3;
    // K_RIGHT moves column 9 to 10, and the next pass places the cursor at 10 + 1 = 11, as the
    // console counts from 1, before q is read.
    keys({K_RIGHT, 'q', 'y'});
    command_loop();
    // The quit window gave back the cursor the loop had placed on the page.
    EXPECT_EQ(con_query().cursor_x, 11);
    EXPECT_EQ(con_query().cursor_y, 4);
    EXPECT_TRUE(dev.keys.empty());
}
TEST_F(CommandLoopTest, FileToolKeys) {
    struct { int key; int row, col; const char* title; } cases[] = {
        {'h', 4, 32, " TRELVOX Help screen "}, {'H', 4, 32, " TRELVOX Help screen "},
        {'r', 0, 31, " Read bit "},            {'R', 0, 31, " Read bit "},
        {'a', 0, 30, " Write bit "},           {'A', 0, 30, " Write bit "},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.key)));
        const KeyWait wait = run_until_key_wait([&] { dispatch_key(c.key); });
        // The last column is inclusive, hence the - 1: " Read bit " has 10 characters and fills
        // columns 31 to 40.
        EXPECT_EQ(row_text(c.row, c.col, c.col + static_cast<int>(std::strlen(c.title)) - 1), c.title);
        ASSERT_GE(wait.win_top, 0);
        EXPECT_EQ(wait.windows[0].title, std::string(c.title));
    }
}
} // namespace
