// Stamping and the typing mode.
#include "core/byte_edit.h"

#include "app/command_loop.h"
#include "core/editor_state.h"
#include "core/getkey.h"
#include "core/page_view.h"
#include "pc/far_memory.h"
#include "testing/headless_fixture.h"
#include "ui/console.h"
#include "ui/window_stack.h"

#include <cstring>
#include <vector>

namespace {

class ByteEditTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        give_buffer(10000, 6000);
    }
    void at(int16_t page, int16_t x, int16_t y) {
        ed.cur_page = page;
        ed.cur_x = x;
        ed.cur_y = y;
    }
    // Covers the screen with a mark, so any cell drawn afterwards shows.
    void mark_screen() {
        for (int i = 0; i < 2000; i++) {
            screen_cells[2 * i] = '@';
            screen_cells[2 * i + 1] = 0x55;
        }
    }
    int marked_cells() const {
        int n = 0;
        for (int i = 0; i < 2000; i++) n += screen_cells[2 * i] == '@' && screen_cells[2 * i + 1] == 0x55;
        return n;
    }
    int beeps() const {
        int n = 0;
        for (auto& t : dev.tones) n += t.hz == 50;
        return n;
    }
    void typing(const std::string& text) {
        type(text, true);
        type_mode();
        EXPECT_TRUE(dev.keys.empty()) << "typing mode did not end on the Enter";
        EXPECT_EQ(ws.win_top, -1);
    }
    void expect_cursor(int16_t page, int16_t x, int16_t y) {
        EXPECT_EQ(ed.cur_page, page);
        EXPECT_EQ(ed.cur_x, x);
        EXPECT_EQ(ed.cur_y, y);
        EXPECT_EQ(con_query().cursor_x, x + 1);
        EXPECT_EQ(con_query().cursor_y, y + 1);
    }
};

TEST_F(ByteEditTest, StampDrawsOnlyItsCellAndIsRefusedPastTheEnd) {
    // Position 250: inside the data it is stored; at or past the end of the
    // data the message comes and neither the buffer, the length nor the cell
    // changes.
    struct { int32_t data_len; bool stored; } cases[] = {
        {6000, true}, // inside the data
        {250, false}, // at data_len
        {240, false}, // ten past it
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.data_len);
        ed.data_len = c.data_len;
        ed.edit_buf[250] = 0x5A;
        int before = beeps();
        mark_screen();
        if (!c.stored) keys({'k'});
        stamp_byte(10, 3, 0x141); // only the low byte counts
        EXPECT_EQ(ed.data_len, c.data_len);
        EXPECT_EQ(beeps() - before, c.stored ? 0 : 1);
        EXPECT_TRUE(dev.keys.empty());
        EXPECT_EQ(ed.edit_buf[250], c.stored ? 0x41 : 0x5A);
        if (c.stored) {
            EXPECT_EQ(ch_at(10, 3), 0x41);
            EXPECT_EQ(attr_at(10, 3), 0x07);
        }
        EXPECT_EQ(marked_cells(), c.stored ? 1999 : 2000) << "only the stamped cell is drawn";
        EXPECT_EQ(ed.cur_x, 0);
        EXPECT_EQ(ed.cur_y, 0);
    }
}

TEST_F(ByteEditTest, SpaceStampsTheSymbolAndLeavesTheCursor) {
    at(1, 5, 7);
    ed.cur_symbol = 0xB1;
    EXPECT_TRUE(dispatch_key(' '));
    EXPECT_EQ(ed.edit_buf[2000 + 7 * 80 + 5], 0xB1);
    EXPECT_EQ(ch_at(5, 7), 0xB1);
    EXPECT_EQ(ed.cur_page, 1);
    EXPECT_EQ(ed.cur_x, 5);
    EXPECT_EQ(ed.cur_y, 7);
}

TEST_F(ByteEditTest, StampPastTheBufferStoresNothing) {
    // The last page runs past the end of the buffer: positions 2500 to 3999 have no byte.
    give_guarded_buffer(2500, 2400);
    for (int32_t position : {2500, 3999}) {
        SCOPED_TRACE(position);
        at(1, static_cast<int16_t>((position - 2000) % 80), static_cast<int16_t>((position - 2000) / 80));
        mark_screen();
        int before = beeps();
        keys({'k'});
        stamp_byte(ed.cur_x, ed.cur_y, 'Z');
        EXPECT_EQ(beeps() - before, 1) << "the message tells why nothing happened";
        EXPECT_EQ(ed.data_len, 2400);
        EXPECT_EQ(marked_cells(), 2000);
    }
    // Typing there keeps the cursor where it is.
    at(1, 20, 6); // 2500
    keys({'a', 'k', 13});
    type_mode();
    expect_cursor(1, 20, 6);
    EXPECT_EQ(ed.data_len, 2400);
}

TEST_F(ByteEditTest, TypingAcrossARowEnd) {
    at(0, 78, 3);
    mark_screen();
    typing("abc");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ed.edit_buf + 318), 3), "abc");
    expect_cursor(0, 1, 4);
    EXPECT_EQ(marked_cells(), 1997) << "no page drawn";
}

TEST_F(ByteEditTest, TypingOnTheLastCellOfAPage) {
    // Page 0 is before the last page (2): the next page is drawn.
    at(0, 79, 24);
    typing("z");
    EXPECT_EQ(ed.edit_buf[1999], 'z');
    expect_cursor(1, 0, 0);
    std::vector<uint8_t> shown(screen_cells, screen_cells + 4000);
    draw_page();
    EXPECT_EQ(std::vector<uint8_t>(screen_cells, screen_cells + 4000), shown) << "page 1 is drawn";
    // On the last page the cursor stays and each character overwrites that cell.
    at(2, 79, 24);
    mark_screen();
    typing("yz");
    EXPECT_EQ(ed.edit_buf[5999], 'z');
    EXPECT_EQ(ed.data_len, 6000);
    expect_cursor(2, 79, 24);
    EXPECT_EQ(marked_cells(), 1999);
}

TEST_F(ByteEditTest, BackspaceBlanksTheByteSteppedOnto) {
    // At position 0 the cursor stays and nothing is drawn but that cell.
    mark_screen();
    typing("\b");
    EXPECT_EQ(ed.edit_buf[0], 32);
    expect_cursor(0, 0, 0);
    EXPECT_EQ(marked_cells(), 1999);
    // At the top-left of page 1 it steps back onto page 0, which is drawn.
    at(1, 0, 0);
    mark_screen();
    typing("\b");
    EXPECT_EQ(ed.edit_buf[1999], 32);
    expect_cursor(0, 79, 24);
    EXPECT_EQ(marked_cells(), 0);
    EXPECT_EQ(ch_at(79, 24), 32);
    // Within a row, Backspace after a character takes it back.
    at(0, 10, 0);
    typing("q\b");
    EXPECT_EQ(ed.edit_buf[10], 32);
    expect_cursor(0, 10, 0);
}

TEST_F(ByteEditTest, GreyKeysAndEscAreTypedAsBytes) {
    at(0, 0, 2);
    keys({K_UP, K_ESC, 10, 13});
    type_mode();
    EXPECT_TRUE(dev.keys.empty());
    const uint8_t want[] = {0, 0x48, 27, 10};
    EXPECT_EQ(std::memcmp(ed.edit_buf + 160, want, 4), 0);
    expect_cursor(0, 4, 2);
}

TEST_F(ByteEditTest, ThreeCharactersPastTheEnd) {
    ed.data_len = 100;
    at(0, 20, 1); // position 100
    // a is refused with a message that b closes; c gets a message of its own,
    // closed by d. Nothing is stored and the cursor stays.
    std::vector<uint8_t> buf(ed.edit_buf, ed.edit_buf + 10000);
    typing("abcd");
    EXPECT_EQ(std::vector<uint8_t>(ed.edit_buf, ed.edit_buf + 10000), buf);
    EXPECT_EQ(ed.data_len, 100);
    EXPECT_EQ(beeps(), 2);
    expect_cursor(0, 20, 1);
}

TEST_F(ByteEditTest, TypingStopsOnTheLastByte) {
    // The cursor does not step off the data: on its last byte every further
    // character overwrites that byte, without a message.
    ed.data_len = 100;
    at(0, 18, 1); // position 98
    typing("xyz");
    EXPECT_EQ(ed.edit_buf[98], 'x');
    EXPECT_EQ(ed.edit_buf[99], 'z');
    EXPECT_EQ(ed.edit_buf[100], static_cast<uint8_t>(100 * 7 + 3));
    EXPECT_EQ(ed.data_len, 100);
    EXPECT_EQ(beeps(), 0);
    expect_cursor(0, 19, 1);
}

TEST_F(ByteEditTest, BackspacePastTheEndStepsBackAndStoresNothing) {
    ed.data_len = 100;
    at(0, 22, 1); // position 102
    // Two steps back: onto 101 (refused, k closes the message), then onto 100
    // (refused again), then onto 99, which is blanked.
    typing("kk");
    EXPECT_EQ(ed.edit_buf[101], static_cast<uint8_t>(101 * 7 + 3));
    EXPECT_EQ(ed.edit_buf[100], static_cast<uint8_t>(100 * 7 + 3));
    EXPECT_EQ(ed.edit_buf[99], 32);
    EXPECT_EQ(ed.data_len, 100);
    EXPECT_EQ(beeps(), 2);
    expect_cursor(0, 19, 1);
}

TEST_F(ByteEditTest, EnterFirstChangesNothing) {
    at(1, 5, 5);
    draw_page();
    std::vector<uint8_t> buf(ed.edit_buf, ed.edit_buf + 10000);
    std::vector<uint8_t> screen(screen_cells, screen_cells + 4000);
    typing("");
    EXPECT_EQ(std::vector<uint8_t>(ed.edit_buf, ed.edit_buf + 10000), buf);
    EXPECT_EQ(std::vector<uint8_t>(screen_cells, screen_cells + 4000), screen);
    EXPECT_EQ(ed.data_len, 6000);
    EXPECT_EQ(ed.cur_page, 1);
    EXPECT_EQ(ed.cur_x, 5);
    EXPECT_EQ(ed.cur_y, 5);
}
} // namespace
