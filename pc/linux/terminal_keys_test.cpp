#include "pc/linux/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CharCase {
    int code;
    int ch, scan; // -1: no key
};

TEST(TerminalKeys, CharacterTable) {
    const CharCase cases[] = {
        {127, 8, 0x0E}, {8, 8, 0x0E}, {13, 13, 0x1C}, {9, 9, 0x0F}, {27, 27, 0x01},
        {1, 1, 0x1E}, {3, 3, 0x2E}, {10, 10, 0x24}, {26, 26, 0x2C}, {0, 0, 0x03}, {28, 28, 0x2B},
        {'a', 'a', 0x1E}, {'s', 's', 0x1F}, {'Z', 'Z', 0x2C},
        {'1', '1', 0x02}, {'0', '0', 0x0B}, {'!', '!', 0x02},
        {' ', ' ', 0x39}, {'-', '-', 0x0C}, {'=', '=', 0x0D},
        {'[', '[', 0x1A}, {';', ';', 0x27}, {'\'', '\'', 0x28},
        {'`', '`', 0x29}, {'\\', '\\', 0x2B}, {',', ',', 0x33},
        {'/', '/', 0x35}, {'?', '?', 0x35}, {'~', '~', 0x29},
        {0xE9, 0x82, 0}, {0x2591, 0xB0, 0},
        {0x20AC, -1, -1}, {0x85, -1, -1},
    };
    for (const CharCase& c : cases) {
        KeyStroke k{0xEE, 0xEE};
        bool got = decode_terminal_char(c.code, &k);
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        if (c.ch < 0) {
            EXPECT_FALSE(got);
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(k.ch, c.ch);
        EXPECT_EQ(k.scan, c.scan);
    }
}

// Every letter key: the plain, shifted and Ctrl forms share one scan code.
TEST(TerminalKeys, LetterFormsShareTheScanCode) {
    for (int i = 0; i < 26; i++) {
        KeyStroke plain{}, upper{}, ctrl{};
        ASSERT_TRUE(decode_terminal_char('a' + i, &plain));
        ASSERT_TRUE(decode_terminal_char('A' + i, &upper));
        ASSERT_TRUE(decode_terminal_char(1 + i, &ctrl));
        EXPECT_NE(plain.scan, 0);
        EXPECT_EQ(upper.scan, plain.scan);
        if (i + 1 != 8 && i + 1 != 9 && i + 1 != 13) {
            EXPECT_EQ(ctrl.ch, i + 1);
            EXPECT_EQ(ctrl.scan, plain.scan) << char('a' + i);
        }
    }
}

TEST(TerminalKeys, NothingOutsideTheTableBecomesAKey) {
    KeyStroke k{};
    for (int code : {-1, 0x110000, 0x7FFFFFFF}) EXPECT_FALSE(decode_terminal_char(code, &k));
    for (int code = 0x80; code < 0xA0; code++) EXPECT_FALSE(decode_terminal_char(code, &k));
}

// Keys written as text, to compare and to read in a failure: a grey key by
// its scan code in brackets, any other by its character.
std::string describe(const std::vector<KeyStroke>& keys) {
    std::string s;
    for (KeyStroke k : keys) {
        char buf[16];
        if (k.ch == 0) snprintf(buf, sizeof buf, "<%02X>", k.scan);
        else if (k.ch < 0x20 || k.ch > 0x7E) snprintf(buf, sizeof buf, "{%d}", k.ch);
        else snprintf(buf, sizeof buf, "%c", k.ch);
        s += buf;
    }
    return s;
}

// Feeds the bytes as one burst, then lets the Esc delay pass.
std::string decode(TerminalKeyDecoder& d, const std::string& typed, bool then_time_out = true) {
    std::vector<KeyStroke> keys;
    KeyStroke k{};
    for (char c : typed) {
        d.put(static_cast<unsigned char>(c));
        while (d.take(&k)) keys.push_back(k);
    }
    if (then_time_out) d.time_out();
    while (d.take(&k)) keys.push_back(k);
    return describe(keys);
}

struct SequenceCase {
    std::string typed;
    const char* keys; // as describe() writes them
};

// Home <47>, End <4F>, PgUp <49>, PgDn <51>, Insert <52>, Delete <53>,
// Up <48>, Down <50>, Left <4B>, Right <4D>, F1 to F10 <3B> to <44>,
// F11 <85>, F12 <86>, Shift+Tab <0F>, Enter {13}, Esc {27}.
const SequenceCase common_sequences[] = {
    {"\x1b[1~", "<47>"}, {"\x1b[7~", "<47>"}, {"\x1b[H", "<47>"}, {"\x1bOH", "<47>"},
    {"\x1b[4~", "<4F>"}, {"\x1b[8~", "<4F>"}, {"\x1b[F", "<4F>"}, {"\x1bOF", "<4F>"},
    {"\x1b[2~", "<52>"}, {"\x1b[3~", "<53>"}, {"\x1b[5~", "<49>"}, {"\x1b[6~", "<51>"},
    {"\x1bOP", "<3B>"}, {"\x1bOQ", "<3C>"}, {"\x1bOR", "<3D>"}, {"\x1bOS", "<3E>"},
    {"\x1b[11~", "<3B>"}, {"\x1b[12~", "<3C>"}, {"\x1b[13~", "<3D>"}, {"\x1b[14~", "<3E>"},
    {"\x1b[15~", "<3F>"}, {"\x1b[17~", "<40>"}, {"\x1b[18~", "<41>"}, {"\x1b[19~", "<42>"},
    {"\x1b[20~", "<43>"}, {"\x1b[21~", "<44>"}, {"\x1b[23~", "<85>"}, {"\x1b[24~", "<86>"},
    {"\x1b[A", "<48>"}, {"\x1b[B", "<50>"}, {"\x1b[C", "<4D>"}, {"\x1b[D", "<4B>"},
    {"\x1bOA", "<48>"}, {"\x1bOB", "<50>"}, {"\x1bOC", "<4D>"}, {"\x1bOD", "<4B>"},
    // xterm's modifier parameter (Shift, Alt, Ctrl) changes nothing.
    {"\x1b[1;5H", "<47>"}, {"\x1b[1;2F", "<4F>"}, {"\x1b[1;3A", "<48>"}, {"\x1b[3;5~", "<53>"},
    {"\x1b[15;2~", "<3F>"}, {"\x1b[24;6~", "<86>"}, {"\x1b[1;2P", "<3B>"}, {"\x1bO5S", "<3E>"},
    // The Linux console's F1 to F5, Shift+Tab, the keypad's Enter.
    {"\x1b[[A", "<3B>"}, {"\x1b[[E", "<3F>"}, {"\x1b[Z", "<0F>"}, {"\x1bOM", "{13}"},
};

TEST(TerminalKeys, CommonSequences) {
    TerminalKeyDecoder d;
    for (const SequenceCase& c : common_sequences) {
        // Each arrives on its own, without waiting for the Esc delay, and
        // the decoder is ready for the next key at once.
        EXPECT_EQ(decode(d, c.typed, false), c.keys) << testing::PrintToString(c.typed);
        EXPECT_FALSE(d.waiting()) << testing::PrintToString(c.typed);
    }
}

TEST(TerminalKeys, EscAndWhatNoKeyIs) {
    const std::string runaway = "\x1b[" + std::string(40, '1') + "~";
    const SequenceCase cases[] = {
        // Esc is always Esc; the key after it is a key of its own.
        {"\x1b", "{27}"}, {"\x1bq", "{27}q"}, {"\x1bqz", "{27}qz"}, {"\x1b\x1b", "{27}{27}"},
        {"\x1b\x1b[A", "{27}<48>"}, {"\x1b\r", "{27}{13}"}, {"\x1b\xe9", "{27}{130}"},
        {"\x1b[", "{27}["}, {"\x1bO", "{27}O"}, {"\x1bO\x1b", "{27}O{27}"}, {"\x1b[\r", "{27}[{13}"},
        // A sequence of no key is dropped whole.
        {"\x1b[99~x", "x"}, {"\x1b[16~", ""}, {"\x1b[200~", ""}, {"\x1b[?1;2c", ""},
        {"\x1b[<0;3;4M", ""}, {"\x1b[E", ""}, {"\x1bOj", ""}, {"\x1b[[Z", ""},
        {"\x1b[1;5", ""}, {"\x1b[5$", ""}, {"\x1b[1", ""}, {"\x1bO5", ""},
        {runaway, ""}, {runaway + "\x1b[A", "<48>"},
        // Something that cannot be inside a sequence ends it, and is a key.
        {"\x1b[1\rq", "{13}q"}, {"\x1b[1\x1b[B", "<50>"}, {"\x1b[[\x1b", "{27}"},
        {"ab\x1b[4~c", "ab<4F>c"},
    };
    for (const SequenceCase& c : cases) {
        TerminalKeyDecoder d;
        EXPECT_EQ(decode(d, c.typed), c.keys) << testing::PrintToString(c.typed);
        EXPECT_FALSE(d.waiting());
    }
}

TEST(TerminalKeys, UnfinishedSequenceWaits) {
    TerminalKeyDecoder d;
    EXPECT_EQ(decode(d, "\x1b[1", false), "");
    EXPECT_TRUE(d.waiting());
    EXPECT_EQ(decode(d, "5~", false), "<3F>");
    EXPECT_EQ(decode(d, "\x1b", false), "");
    EXPECT_TRUE(d.waiting());
    EXPECT_EQ(decode(d, "", true), "{27}");
    EXPECT_FALSE(d.waiting());
}

// What a terminal's own description adds goes first, and the common forms
// stay known beside it.
TEST(TerminalKeys, DescribedSequences) {
    TerminalKeyDecoder d;
    d.add_sequence("[214z", KeyStroke{0, 0x47}); // a Sun console's Home
    d.add_sequence("\t", KeyStroke{0, 0x0F});    // the Linux console's Shift+Tab
    d.add_sequence("[P", KeyStroke{0, 0x3E});    // FreeBSD's console's F4
    d.add_sequence("Ot", KeyStroke{0, 0x3F});    // a VT100's F5
    d.add_sequence("", KeyStroke{0, 0x48});      // nothing to match: left out
    const SequenceCase cases[] = {
        {"\x1b[214z", "<47>"}, {"\x1b\t", "<0F>"}, {"\x1b[P", "<3E>"}, {"\x1bOt", "<3F>"},
        {"\x1b[1;2P", "<3B>"}, {"\x1b[1~", "<47>"}, {"\x1b[21", ""}, {"\x1b", "{27}"},
        {"\x1b[215z", ""},
    };
    for (const SequenceCase& c : cases)
        EXPECT_EQ(decode(d, c.typed), c.keys) << testing::PrintToString(c.typed);
}

} // namespace
