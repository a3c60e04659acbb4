// The grid chooser and the symbol selection.
#include "core/grid_chooser.h"

#include "app/command_loop.h"
#include "core/editor_state.h"
#include "core/getkey.h"
#include "testing/golden_screen.h"
#include "testing/headless_fixture.h"
#include "testing/key_wait.h"
#include "ui/console.h"
#include "ui/window_stack.h"

#include <vector>

namespace {
// Puts a known pattern on the screen under the windows and keeps a copy, so a test can check the
// highlight while a window is up and the cells given back once it closes.
class GridChooserTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // Something under the window that its closing must give back.
        for (int i = 0; i < 2000; i++) {
            // Letters repeat every 26 cells and attributes every 7, so neighbouring rows differ
            // and cells given back one row off would show.
            screen_cells[2 * i] = static_cast<uint8_t>('A' + i % 26);
            screen_cells[2 * i + 1] = static_cast<uint8_t>(i % 7 + 1);
        }
        before.assign(screen_cells, screen_cells + 4000);
    }
    bool screen_restored() const {
        return std::vector<uint8_t>(screen_cells, screen_cells + 4000) == before;
    }
    // Interior cells of the symbol window with the swapped attribute.
    std::vector<int> highlighted() const {
        std::vector<int> at;
        // These bounds are the interior choose_symbol opens, 20 columns from 30 and 18 rows from
        // 3; the result means something only while that window is up.
        for (int r = 3; r < 21; r++)
            for (int c = 30; c < 50; c++)
                if (attr_at(c, r) != 0x1F) at.push_back(r * 80 + c);
        return at;
    }
    std::vector<uint8_t> before;
};

TEST_F(GridChooserTest, SymbolWindowShowsAllCodesWithTheCurrentOneHighlighted) {
    const KeyWait wait = run_until_key_wait([] { choose_symbol(" Symbol selection "); });
    // The grid starts two columns and one row inside the interior at 30, 3: code 65 is grid column
    // 1, row 4, so it stands at column 33, row 8.
    for (int k = 0; k < 256; k++) ASSERT_EQ(ch_at(32 + k % 16, 4 + k / 16), k) << k;
    EXPECT_EQ(row_text(3, 30, 49), std::string(20, ' '));
    EXPECT_EQ(row_text(20, 30, 49), std::string(20, ' '));
    // The 18 character title is centred in the 22 columns from border to border, which leaves 2
    // before it.
    EXPECT_EQ(row_text(2, 29, 50).find(" Symbol selection "), 2u);
    // cur_symbol 32 is grid column 0, row 2: interior column 2, row 3.
    EXPECT_EQ(highlighted(), std::vector<int>{6 * 80 + 32});
    EXPECT_EQ(attr_at(32, 6), 0xF1);
    EXPECT_TRUE(matches_golden("symbol_grid", wait.screen));
}

TEST_F(GridChooserTest, SymbolSelectionByKeys) {
    // Codes 13 and 27 can only be reached with the arrows, since typed they act as Enter and Esc:
    // 43 is column 11, row 2, and Up gives 1 * 16 + 11 = 27.
    struct {
        const char* name;
        uint8_t symbol;
        std::vector<int> keys;
        uint8_t want;
    } cases[] = {
        {"Enter takes the highlighted code", 32, {K_ENTER}, 32},
        {"typing selects at once", 32, {'Q'}, 'Q'},
        {"typing matches exactly", 32, {'q'}, 'q'},
        {"code 255 from the keypad", 32, {255}, 255},
        {"Esc leaves the symbol", 'k', {K_ESC}, 'k'},
        {"Left wraps to the last column", 0x20, {K_LEFT, K_ENTER}, 0x2F},
        {"Right wraps to the first column", 0x2F, {K_RIGHT, K_ENTER}, 0x20},
        {"Up wraps to the last row", 0x05, {K_UP, K_ENTER}, 0xF5},
        {"Down wraps to the first row", 0xF5, {K_DOWN, K_ENTER}, 0x05},
        {"the arrows reach 13", 12, {K_RIGHT, K_ENTER}, 13},
        {"the arrows reach 27", 43, {K_UP, K_ENTER}, 27},
        {"moves and back", 100, {K_DOWN, K_RIGHT, K_UP, K_LEFT, K_ENTER}, 100},
        {"PgUp and F1 are ignored", 32, {K_PGUP, K_F1, K_HOME, K_ENTER}, 32},
        {"a move, then typing", 32, {K_DOWN, '!'}, '!'},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ed.cur_symbol = c.symbol;
        for (int k : c.keys) keys({k});
        EXPECT_EQ(choose_symbol(" Symbol selection "), c.want);
        // A key left over would mean the chooser returned before the end of the sequence.
        EXPECT_TRUE(dev.keys.empty());
        EXPECT_EQ(ws.win_top, -1);
        EXPECT_TRUE(screen_restored());
    }
}

TEST_F(GridChooserTest, HighlightFollowsTheMoves) {
    ed.cur_symbol = 0x20;
    // From column 0, Left wraps to column 15 and Down goes to row 3, which is screen column 32 +
    // 15 = 47, row 4 + 3 = 7.
    keys({K_LEFT, K_DOWN});
    run_until_key_wait([] { choose_symbol(" Symbol selection "); });
    // 0x2F, then 0x3F: one cell lit, the others back to plain.
    EXPECT_EQ(highlighted(), std::vector<int>{7 * 80 + 47});
}

TEST_F(GridChooserTest, SKeysSetTheSymbol) {
    for (int key : {'s', 'S'}) {
        // Queued first, because dispatch_key returns only after the selection has read its key.
        keys({'#'});
        EXPECT_TRUE(dispatch_key(key));
        EXPECT_EQ(ed.cur_symbol, '#');
        // Back to another value, so the second pass cannot succeed on the first one's result.
        ed.cur_symbol = 32;
    }
}

TEST_F(GridChooserTest, LowerCaseMatchesItsCapitalUnlessExact) {
    // A 4 x 2 grid of two-cell items; "A" comes before "a" in the table.
    const uint8_t items[] = {'x', 'A', 'y', 'a', 13, 27, 'z', 'B'};
    // Folding works one way: 'a' finds "A" at index 1 before "a" at index 3, but 'Z' does not find
    // "z". Items 13 and 27 are never taken by typing: Enter returns the highlighted 'z' and Esc
    // gives -1.
    struct { uint8_t exact; int key; int16_t want; } cases[] = {
        {0, 'a', 'A'}, {1, 'a', 'a'}, {0, 'b', 'B'}, {1, 'b', -1},
        {0, K_ESC, -1}, {0, 'Z', -1}, {1, K_ENTER, 'z'},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        win_open(10, 5, 12, 4, 0x1F, 1, nullptr);
        keys({c.key});
        // An unmatched key keeps the chooser waiting, so an Esc must end it; after K_ESC itself a
        // second one would stay in the queue.
        if (c.want == -1 && c.key != K_ESC) keys({K_ESC}); // the key matched nothing
        // The highlight starts on the first match of 'z'.
        EXPECT_EQ(grid_choose(items, 2, 1, 4, 2, 2, 'z', c.exact), c.want);
        EXPECT_TRUE(dev.keys.empty());
        win_close();
    }
    // The initial item also matches with the rule: 'a' with exact 0 lights "A",
    // both of its cells.
    win_open(10, 5, 12, 4, 0x1F, 1, nullptr);
    run_until_key_wait([&] { grid_choose(items, 2, 1, 4, 2, 2, 'a', 0); });
    // Item 1 starts at interior column 2 + 1 * 2 = 4, so it covers screen columns 14 and 15; the
    // rest of the row must stay plain.
    for (int c = 10; c < 22; c++) EXPECT_EQ(attr_at(c, 6), c == 14 || c == 15 ? 0xF1 : 0x1F) << c;
    win_close();
    EXPECT_TRUE(screen_restored());
}

TEST_F(GridChooserTest, NoMatchForTheInitialStartsTopLeft) {
    const uint8_t items[] = {'p', 'q', 'r', 's'};
    win_open(10, 5, 12, 4, 0x1F, 1, nullptr);
    keys({K_ENTER});
    EXPECT_EQ(grid_choose(items, 0, 0, 2, 2, 1, '!', 1), 'p');
    // From the top left of a 2 x 2 grid Up wraps to row 1 and Left to column 1, index 1 * 2 + 1 =
    // 3.
    keys({K_UP, K_LEFT, K_ENTER});
    EXPECT_EQ(grid_choose(items, 0, 0, 2, 2, 1, '!', 1), 's');
    win_close();
}
} // namespace
