// The string search.
#include "core/string_search.h"

#include "app/command_loop.h"
#include "core/editor_state.h"
#include "core/getkey.h"
#include "pc/far_memory.h"
#include "testing/golden_screen.h"
#include "testing/headless_fixture.h"
#include "testing/key_wait.h"
#include "ui/console.h"
#include "ui/window_stack.h"

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

class StringSearchTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        give_buffer(10000, 6000);
    }
    void put(int32_t position, const std::string& bytes) {
        std::memcpy(ed.edit_buf + position, bytes.data(), bytes.size());
    }
    void cursor_to(int32_t position) {
        ed.cur_page = static_cast<int16_t>(position / 2000);
        ed.cur_y = static_cast<int16_t>(position % 2000 / 80);
        ed.cur_x = static_cast<int16_t>(position % 80);
    }
    void mark() { screen_cells[2 * 1000] = '@'; }
    bool redrawn() const { return screen_cells[2 * 1000] != '@'; }
    int beeps() const {
        int n = 0;
        for (auto& t : dev.tones) n += t.hz == 50;
        return n;
    }
    // Searches for text; true when the cursor moved to a match, false after
    // "String not found" (whose window a key closes).
    bool search(const std::string& text) {
        type(text, true);
        keys({'k'}); // for the message, if there is one
        int before = beeps();
        mark();
        find_string();
        EXPECT_EQ(ws.win_top, -1);
        bool found = beeps() == before;
        EXPECT_EQ(dev.keys.empty(), !found);
        EXPECT_EQ(redrawn(), found) << "a match draws the page, a miss draws nothing";
        dev.keys.clear();
        return found;
    }
};

TEST_F(StringSearchTest, AsksInItsWindow) {
    const KeyWait wait = run_until_key_wait(find_string);
    EXPECT_EQ(row_text(8, 9, 70).find(" Find string "), 24u);
    EXPECT_EQ(row_text(10, 10, 69),
              "  Enter string to find (80 characters maximum)              ");
    EXPECT_EQ(row_text(11, 10, 13), "  : ");
    EXPECT_EQ(attr_at(10, 9), 0x17);
    EXPECT_TRUE(matches_golden("find_string", wait.screen));
}

TEST_F(StringSearchTest, FindsAndMovesPastTheMatch) {
    struct {
        const char* name;
        int32_t data_len;
        int32_t placed_at;
        std::string placed;
        int32_t from;
        std::string text;
        int32_t want; // cursor position afterwards, -1 for "String not found"
    } cases[] = {
        {"under the cursor", 6000, 500, "Hello", 500, "Hello", 505},
        {"further on", 6000, 500, "Hello", 20, "Hello", 505},
        {"case matters", 6000, 500, "Hello", 20, "hello", -1},
        {"a prefix is no match", 6000, 500, "Hell", 20, "Hello", -1},
        {"no wrap to the start", 6000, 500, "Hello", 501, "Hello", -1},
        {"runs on past the data", 1002, 1000, "Hello", 20, "Hello", 1005},
        {"starts past the data", 1000, 1000, "Hello", 20, "Hello", -1},
        {"cursor at the end of the data", 1000, 1000, "Hello", 1000, "Hello", -1},
        {"cursor past the data", 1000, 1500, "Hello", 1500, "Hello", -1},
        {"ends on a page's last cell", 6000, 1997, "END", 0, "END", 2000},
        {"one character", 6000, 3333, "~", 3320, "~", 3334},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        give_buffer(10000, c.data_len);
        put(c.placed_at, c.placed);
        cursor_to(c.from);
        EXPECT_EQ(search(c.text), c.want >= 0);
        int32_t want = c.want >= 0 ? c.want : c.from;
        EXPECT_EQ(data_position(), want);
        EXPECT_EQ(ed.data_len, c.data_len);
    }
}

TEST_F(StringSearchTest, TheNextSearchFindsTheNextOccurrence) {
    for (int32_t p : {300, 304, 2100}) put(p, "abab");
    std::vector<int32_t> seen;
    while (search("abab")) seen.push_back(data_position());
    // Overlapping matches count: no position is skipped after a candidate.
    EXPECT_EQ(seen, (std::vector<int32_t>{304, 308, 2104}));
    EXPECT_EQ(data_position(), 2104);
}

TEST_F(StringSearchTest, AMatchEndingTheDataShowsTheFillerPage) {
    give_buffer(10000, 2000);
    put(1990, "tail");
    put(1996, "tail");
    ASSERT_TRUE(search("tail"));
    ASSERT_TRUE(search("tail"));
    EXPECT_EQ(ed.cur_page, 1);
    EXPECT_EQ(ed.cur_x, 0);
    EXPECT_EQ(ed.cur_y, 0);
    for (int r = 0; r < 25; r++) EXPECT_EQ(row_text(r), std::string(80, '-'));
    EXPECT_EQ(attr_at(40, 12), 0x02);
    // From there the cursor is past the data: nothing more is found.
    EXPECT_FALSE(search("t"));
}

TEST_F(StringSearchTest, TheSamePageIsDrawnAgain) {
    put(40, "xyz");
    screen_cells[2 * 1500] = '@';
    ASSERT_TRUE(search("xyz"));
    EXPECT_NE(ch_at(60, 18), '@');
    EXPECT_EQ(ed.cur_page, 0);
    EXPECT_EQ(ed.cur_x, 43);
}

TEST_F(StringSearchTest, ACandidateNeedingBytesPastTheBufferFails) {
    // The data runs to the last byte of the buffer; "Hel" there needs one byte more.
    give_guarded_buffer(3000, 3000);
    put(2998, "He");
    cursor_to(2500);
    EXPECT_FALSE(search("Hel"));
    EXPECT_EQ(data_position(), 2500);
    // One that fits exactly is found, and the cursor is put one past the buffer.
    put(2997, "Hel");
    EXPECT_TRUE(search("Hel"));
    EXPECT_EQ(data_position(), 3000);
    EXPECT_EQ(ed.cur_page, 1);
}

TEST_F(StringSearchTest, AnEmptyEntrySearchesForNothing) {
    ed.edit_buf[0] = 0; // what the 0 of an empty entry would match
    cursor_to(0);
    keys({13});
    mark();
    find_string();
    EXPECT_TRUE(dev.keys.empty());
    EXPECT_TRUE(dev.tones.empty());
    EXPECT_FALSE(redrawn());
    EXPECT_EQ(data_position(), 0);
    EXPECT_EQ(ws.win_top, -1);
    // A character typed and taken back again leaves the entry empty too.
    keys({'q', 8, 13});
    find_string();
    EXPECT_TRUE(dev.tones.empty());
    EXPECT_EQ(data_position(), 0);
}

TEST_F(StringSearchTest, AGreyKeyStartsAPatternButEndsOneLater) {
    const char grey_first[] = {0, 0x48, 'Q'};
    put(700, std::string(grey_first, 3));
    put(800, "ab");
    put(802, "ZZ");
    // An Up key first: the pattern is 0, its scan code and Q.
    keys({K_UP, 'Q', 13});
    mark();
    find_string();
    EXPECT_TRUE(redrawn());
    EXPECT_EQ(data_position(), 703);
    // An Up key after "ab": the 0 ends the pattern there, so "ab" alone is looked for.
    keys({'a', 'b', K_UP, 'c', 13});
    find_string();
    EXPECT_EQ(data_position(), 802);
}

TEST_F(StringSearchTest, FAndCapitalFAreTheKeys) {
    put(900, "key");
    for (int key : {'f', 'F'}) {
        cursor_to(0);
        type("key", true);
        EXPECT_TRUE(dispatch_key(key));
        EXPECT_EQ(data_position(), 903);
    }
}

TEST_F(StringSearchTest, ScanningABigBufferWithoutAMatchIsFast) {
    // 64 MB with no match and no candidate: one pass of memchr.
    far_free(ed.edit_buf);
    const int32_t size = 64000000;
    ed.edit_buf = far_alloc(size);
    ed.buf_capacity = ed.data_len = size;
    std::memset(ed.edit_buf, 'a', size);
    cursor_to(0);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(search("zq"));
    double ms_rare = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(data_position(), 0);
    RecordProperty("scan_ms", static_cast<int>(ms_rare));
    // Generous: a byte-by-byte loop with a call per byte takes far longer in any build.
    EXPECT_LT(ms_rare, 2000.0);
}
} // namespace
