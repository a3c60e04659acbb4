// The terminal's key decoder and the screen's character set over arbitrary
// input. The input is records of five bytes: a 32-bit code, little-endian, and
// a byte whose low bits say function key and Alt, and whose next two bits
// narrow the code to the range of ASCII, of the curses key codes, of the
// Basic Multilingual Plane, or leave it as it is.
#include "pc/cp437.h"
#include "pc/terminal_keys.h"
#include "testing/fuzz/fuzz_check.h"

#include <cstdint>
#include <cstring>

namespace {

struct Decoded {
    bool ok;
    KeyStroke key;
};

Decoded decode(int code, bool function_key, bool alt) {
    Decoded d{};
    d.ok = decode_terminal_key(code, function_key, alt, &d.key);
    return d;
}

bool same(const Decoded& a, const Decoded& b) {
    return a.ok == b.ok && (!a.ok || (a.key.ch == b.key.ch && a.key.scan == b.key.scan));
}

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Characters that have a screen byte without being that byte's glyph: the
// NUL, the no-break space, beta and the ohm sign.
bool is_alias(char32_t u) { return u == 0 || u == 0xA0 || u == 0x3B2 || u == 0x2126; }

void check_function_key(int code) {
    Decoded d = decode(code, true, false);
    // Alt changes nothing on a key without a character.
    FUZZ_CHECK(same(d, decode(code, true, true)));
    if (!d.ok) return;
    FUZZ_CHECK(d.key.scan != 0);
    FUZZ_CHECK(d.key.ch == 0 || d.key.ch == 8 || d.key.ch == 13);
}

void check_character(int code, bool alt) {
    Decoded d = decode(code, false, alt);
    if (code < 0) {
        FUZZ_CHECK(!d.ok);
        return;
    }
    if (alt && is_letter(code)) {
        // Alt+letter: no character, the letter key's scan code.
        Decoded plain = decode(code, false, false);
        FUZZ_CHECK(d.ok && plain.ok);
        FUZZ_CHECK(d.key.ch == 0 && d.key.scan == plain.key.scan && d.key.scan != 0);
        return;
    }
    // Alt changes nothing on any other character.
    if (!is_letter(code)) FUZZ_CHECK(same(d, decode(code, false, !alt)));
    if (code < 0x80) {
        // Every ASCII code is a key of the PC keyboard.
        FUZZ_CHECK(d.ok && d.key.scan != 0);
        if (code >= 0x20 && code < 0x7F)
            FUZZ_CHECK(d.key.ch == code && d.key.scan == ascii_scan_code(code));
        // Ctrl+letter gives the control code on the letter's key.
        if (code >= 1 && code <= 26 && code != 8 && code != 9 && code != 13)
            FUZZ_CHECK(d.key.ch == code && d.key.scan == ascii_scan_code('a' + code - 1));
        return;
    }
    // Beyond ASCII: the screen byte of the character, on no key.
    char32_t u = static_cast<char32_t>(code);
    FUZZ_CHECK(d.ok == (unicode_to_cp437(u) >= 0));
    if (!d.ok) return;
    FUZZ_CHECK(d.key.scan == 0 && d.key.ch == unicode_to_cp437(u));
    if (!is_alias(u)) FUZZ_CHECK(cp437_to_unicode(d.key.ch) == u);
}

void check_byte(uint8_t b) {
    char32_t u = cp437_to_unicode(b);
    // A glyph, never a control character of either set, never past Unicode.
    FUZZ_CHECK(u >= 0x20 && (u < 0x7F || u > 0x9F) && u <= 0x10FFFF);
    FUZZ_CHECK(u < 0xD800 || u > 0xDFFF);
    FUZZ_CHECK(unicode_to_cp437(u) == ((b == 0x00 || b == 0xFF) ? 0x20 : b));

    bool acs = true;
    char c = cp437_ascii_fallback(b, &acs);
    FUZZ_CHECK(c >= 0x20 && c < 0x7F);
    if (b >= 0x20 && b < 0x7F) FUZZ_CHECK(!acs && c == static_cast<char>(b));
    if (acs) FUZZ_CHECK(std::strchr("`afgjklmnopqrstuvwxyz{|}~+,-.0", c) != nullptr);
}

void check_unicode(char32_t u) {
    int b = unicode_to_cp437(u);
    FUZZ_CHECK(b >= -1 && b <= 0xFF);
    if (b >= 0 && !is_alias(u)) FUZZ_CHECK(cp437_to_unicode(static_cast<uint8_t>(b)) == u);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t at = 0; at + 5 <= size; at += 5) {
        uint32_t raw = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
                       static_cast<uint32_t>(data[at + 2]) << 16 |
                       static_cast<uint32_t>(data[at + 3]) << 24;
        uint8_t how = data[at + 4];
        switch ((how >> 2) & 3) {
        case 0: raw &= 0x7F; break;
        case 1: raw &= 0x3FF; break; // the curses KEY_ codes lie below 0x400
        case 2: raw &= 0xFFFF; break;
        default: break;
        }
        int code = static_cast<int>(raw);
        bool function_key = (how & 1) != 0;
        bool alt = (how & 2) != 0;
        if (function_key) {
            check_function_key(code);
        } else {
            check_character(code, alt);
        }
        check_byte(static_cast<uint8_t>(raw));
        check_unicode(static_cast<char32_t>(raw));
    }
    return 0;
}
