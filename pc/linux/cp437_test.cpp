/*
 * Walks all 256 screen bytes to Unicode and back and through the plain-terminal fallback, then
 * checks chosen characters by hand. The loops hold the general rules, such as no control character
 * and no repeated glyph; the chosen rows catch a table that keeps those rules with glyphs in the
 * wrong places. The tests share no state.
 */
#include "pc/linux/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

bool is_control(char32_t u) { return u < 0x20 || (u >= 0x7F && u < 0xA0); }

TEST(Cp437, EveryByteIsAGlyphAndBackAgain) {
    std::set<char32_t> seen;
    for (int code = 0; code < 256; code++) {
        char32_t u = cp437_to_unicode(static_cast<uint8_t>(code));
        EXPECT_FALSE(is_control(u)) << "code " << code;
        // Both blanks give the same space, so they would count as repeats and cannot both lead
        // back to their own byte.
        if (code == 0 || code == 0xFF) {
            EXPECT_EQ(u, U' ') << "code " << code;
            continue;
        }
        EXPECT_TRUE(seen.insert(u).second) << "code " << code << " repeats a glyph";
        EXPECT_EQ(unicode_to_cp437(u), code);
    }
}

TEST(Cp437, GlyphsInEveryRowOfTheTable) {
    struct Case { uint8_t code; char32_t glyph; } cases[] = {
        {0x01, U'☺'}, {0x07, U'•'}, {0x1B, U'←'}, {0x1F, U'▼'}, {0x41, U'A'}, {0x7F, U'⌂'},
        {0x82, U'é'}, {0x9F, U'ƒ'}, {0xA8, U'¿'}, {0xB3, U'│'}, {0xC9, U'╔'}, {0xDB, U'█'},
        {0xE1, U'ß'}, {0xEF, U'∩'}, {0xF0, U'≡'}, {0xFE, U'■'},
    };
    for (const Case& c : cases) EXPECT_EQ(cp437_to_unicode(c.code), c.glyph) << int(c.code);
}

TEST(Cp437, CharactersThePcLacks) {
    for (char32_t u : {U'€', U'\x7F', U'\x85', U'\x1B', U'ő', U'漢'}) EXPECT_EQ(unicode_to_cp437(u), -1) << int(u);
    // One way only: β leads to 0xE1, but 0xE1 gives ß.
    EXPECT_EQ(unicode_to_cp437(U'β'), 0xE1);
}

TEST(Cp437, AsciiFallbackIsAlwaysPrintable) {
    for (int code = 0; code < 256; code++) {
        bool acs = true;
        char c = cp437_ascii_fallback(static_cast<uint8_t>(code), &acs);
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "code " << code;
        if (code >= 0x20 && code < 0x7F) {
            EXPECT_EQ(c, code);
            EXPECT_FALSE(acs);
        }
    }
    struct Case { uint8_t code; bool acs; char c; } cases[] = {
        {0xC4, true, 'q'}, {0xCD, true, 'q'}, {0xBA, true, 'x'}, {0xC9, true, 'l'}, {0xD9, true, 'j'},
        {0xC5, true, 'n'}, {0xB1, true, 'a'}, {0x00, false, ' '}, {0xFF, false, ' '}, {0x82, false, '.'},
        {0x0D, false, '.'},
    };
    for (const Case& k : cases) {
        // Starting from the opposite flag catches a call that leaves it unset.
        bool acs = !k.acs;
        EXPECT_EQ(cp437_ascii_fallback(k.code, &acs), k.c) << int(k.code);
        EXPECT_EQ(acs, k.acs) << int(k.code);
    }
}

} // namespace
