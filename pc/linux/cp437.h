// Code page 437, the character set of the PC's text screen: every byte a
// glyph, the control codes included, so disk data can be shown as it is.
#pragma once
#include <cstdint>

// The Unicode glyph of a screen byte. 0x00 and 0xFF (the PC shows both as a
// blank) give U+0020; no byte gives a control character.
char32_t cp437_to_unicode(uint8_t code);

// The screen byte showing a Unicode character, or -1 when the PC has none.
int unicode_to_cp437(char32_t ch);

// What a screen byte becomes on a terminal without UTF-8: printable ASCII as
// it is, line drawing and a few signs through the terminal's alternate
// character set (then *use_acs is true and the result is the VT100 letter
// for the glyph, e.g. 'q' for a horizontal line), a dot for the rest. The
// result is always a printable ASCII character.
char cp437_ascii_fallback(uint8_t code, bool* use_acs);
