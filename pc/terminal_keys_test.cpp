/*
 * Checks decode_terminal_key from three sides: a table of inputs with the exact pair or the
 * refusal expected, a sweep over the alphabet that compares the forms of a letter with one
 * another, and a sweep over codes that must be refused. The letter sweep proves agreement, not the
 * right values, so the table has to pin some letters to their scan codes. The tests share no
 * state, so their order does not matter.
 */
#include "pc/terminal_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

namespace {

// A negative ch marks a row that must be refused; its scan is then not looked at.
struct KeyCase {
    int code;
    bool function_key;
    bool alt;
    int ch, scan; // -1: no key
};

TEST(TerminalKeys, Table) {
    const KeyCase cases[] = {
        {KEY_UP, true, false, 0, 0x48}, {KEY_DOWN, true, false, 0, 0x50},
        {KEY_LEFT, true, false, 0, 0x4B}, {KEY_RIGHT, true, false, 0, 0x4D},
        {KEY_HOME, true, false, 0, 0x47}, {KEY_END, true, false, 0, 0x4F},
        {KEY_PPAGE, true, false, 0, 0x49}, {KEY_NPAGE, true, false, 0, 0x51},
        {KEY_IC, true, false, 0, 0x52}, {KEY_DC, true, false, 0, 0x53},
        {KEY_F(1), true, false, 0, 0x3B}, {KEY_F(10), true, false, 0, 0x44},
        {KEY_F(11), true, false, 0, 0x85}, {KEY_F(12), true, false, 0, 0x86},
        {KEY_BACKSPACE, true, false, 8, 0x0E}, {127, false, false, 8, 0x0E}, {8, false, false, 8, 0x0E},
        {KEY_ENTER, true, false, 13, 0x1C}, {13, false, false, 13, 0x1C},
        {9, false, false, 9, 0x0F}, {27, false, false, 27, 0x01},
        {1, false, false, 1, 0x1E}, {3, false, false, 3, 0x2E}, {10, false, false, 10, 0x24},
        {26, false, false, 26, 0x2C},
        {'a', false, true, 0, 0x1E}, {'X', false, true, 0, 0x2D}, {'q', false, true, 0, 0x10},
        {'a', false, false, 'a', 0x1E}, {'s', false, false, 's', 0x1F}, {'Z', false, false, 'Z', 0x2C},
        {'1', false, false, '1', 0x02}, {'0', false, false, '0', 0x0B}, {'!', false, false, '!', 0x02},
        {' ', false, false, ' ', 0x39}, {'-', false, false, '-', 0x0C}, {'=', false, false, '=', 0x0D},
        {'[', false, false, '[', 0x1A}, {';', false, false, ';', 0x27}, {'\'', false, false, '\'', 0x28},
        {'`', false, false, '`', 0x29}, {'\\', false, false, '\\', 0x2B}, {',', false, false, ',', 0x33},
        {'/', false, false, '/', 0x35}, {'?', false, false, '?', 0x35}, {'~', false, false, '~', 0x29},
        {0xE9, false, false, 0x82, 0}, {0x2591, false, false, 0xB0, 0},
        {0x20AC, false, false, -1, -1}, {0x85, false, false, -1, -1}, {KEY_MOUSE, true, false, -1, -1},
        {KEY_F(13), true, false, -1, -1},
    };
    for (const KeyCase& c : cases) {
        // No row expects 0xEE, so a field the decoder left unset fails the comparison.
        KeyStroke k{0xEE, 0xEE};
        bool got = decode_terminal_key(c.code, c.function_key, c.alt, &k);
        SCOPED_TRACE(testing::Message() << "code " << c.code << (c.function_key ? " (key)" : "")
                                        << (c.alt ? " with Alt" : ""));
        if (c.ch < 0) {
            EXPECT_FALSE(got);
            continue;
        }
        // A failure here leaves the whole test, so later rows go unchecked; the EXPECT lines let
        // the loop go on.
        ASSERT_TRUE(got);
        EXPECT_EQ(k.ch, c.ch);
        EXPECT_EQ(k.scan, c.scan);
    }
}

// Every letter key: the plain, shifted, Ctrl and Alt forms share one scan code.
TEST(TerminalKeys, LetterFormsShareTheScanCode) {
    for (int i = 0; i < 26; i++) {
        KeyStroke plain{}, upper{}, ctrl{}, alt{};
        ASSERT_TRUE(decode_terminal_key('a' + i, false, false, &plain));
        ASSERT_TRUE(decode_terminal_key('A' + i, false, false, &upper));
        ASSERT_TRUE(decode_terminal_key(1 + i, false, false, &ctrl));
        ASSERT_TRUE(decode_terminal_key('a' + i, false, true, &alt));
        // Without this, a decoder giving 0 for all forms would pass the comparisons below.
        EXPECT_NE(plain.scan, 0);
        EXPECT_EQ(upper.scan, plain.scan);
        EXPECT_EQ(alt.scan, plain.scan);
        EXPECT_EQ(alt.ch, 0);
        if (i + 1 != 8 && i + 1 != 9 && i + 1 != 13) {
            EXPECT_EQ(ctrl.ch, i + 1);
            EXPECT_EQ(ctrl.scan, plain.scan) << char('a' + i);
        }
    }
}

TEST(TerminalKeys, NothingOutsideTheTableBecomesAKey) {
    KeyStroke k{};
    for (int code : {-1, 0x110000, 0x7FFFFFFF}) EXPECT_FALSE(decode_terminal_key(code, false, false, &k));
    // These are Unicode control characters, not code page 437 bytes: 0x82 is refused here, though
    // 0xE9 decodes to character 0x82 in the table.
    for (int code = 0x80; code < 0xA0; code++) EXPECT_FALSE(decode_terminal_key(code, false, false, &k));
}

} // namespace
