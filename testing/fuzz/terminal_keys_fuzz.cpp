// The terminal's key decoder and the screen's character set over arbitrary
// input. The input is what a terminal might send, a byte at a time, with two
// escapes: 0xFF is a pause longer than the Esc delay, and 0xFE takes the next
// three bytes, little-endian, as one character beyond a byte (a code point,
// or past Unicode's end).
#include "pc/linux/cp437.h"
#include "pc/linux/terminal_keys.h"
#include "testing/fuzz/fuzz_check.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A key the PC keyboard has: a grey key has a scan code, a printable
// character typed on a key has that key's scan code; a character beyond
// ASCII (which may be any screen byte) comes on no key.
void check_key(KeyStroke k) {
    if (k.ch == 0) FUZZ_CHECK(k.scan != 0);
    if (k.scan != 0 && k.ch >= 0x20 && k.ch < 0x7F) FUZZ_CHECK(k.scan == ascii_scan_code(k.ch));
}

std::vector<KeyStroke> drain(TerminalKeyDecoder& d) {
    std::vector<KeyStroke> keys;
    KeyStroke k{};
    while (d.take(&k)) {
        check_key(k);
        keys.push_back(k);
    }
    return keys;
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

// Characters that have a screen byte without being that byte's glyph: the
// NUL, the no-break space, beta and the ohm sign.
bool is_alias(char32_t u) { return u == 0 || u == 0xA0 || u == 0x3B2 || u == 0x2126; }

void check_character(int code) {
    KeyStroke k{};
    bool ok = decode_terminal_char(code, &k);
    if (code < 0x80) {
        // Every ASCII code is a key of the PC keyboard.
        FUZZ_CHECK(ok && k.scan != 0);
        if (code >= 0x20 && code < 0x7F) FUZZ_CHECK(k.ch == code && k.scan == ascii_scan_code(code));
        // Ctrl+letter gives the control code on the letter's key.
        if (code >= 1 && code <= 26 && code != 8 && code != 9 && code != 13)
            FUZZ_CHECK(k.ch == code && k.scan == ascii_scan_code('a' + code - 1));
        return;
    }
    // Beyond ASCII: the screen byte of the character, on no key.
    char32_t u = static_cast<char32_t>(code);
    int b = unicode_to_cp437(u);
    FUZZ_CHECK(b >= -1 && b <= 0xFF);
    FUZZ_CHECK(ok == (b >= 0));
    if (!ok) return;
    FUZZ_CHECK(k.scan == 0 && k.ch == b);
    if (!is_alias(u)) FUZZ_CHECK(cp437_to_unicode(k.ch) == u);
}

// A whole control sequence made of the input's bytes gives one grey key at
// the most and nothing of it arrives as characters; the key after it is
// itself.
void check_whole_sequence(const uint8_t* data, size_t size) {
    TerminalKeyDecoder d;
    d.put(27);
    d.put('[');
    for (size_t i = 0; i + 1 < size; i++) d.put(0x30 + (data[i] & 0x0F)); // parameter bytes
    int final = 0x40 + (size > 0 ? data[size - 1] % 0x3F : 0);
    if (size <= 1 && final == '[') final = '~'; // Esc [ [ is the Linux console's F key prefix
    d.put(final);
    FUZZ_CHECK(!d.waiting());
    std::vector<KeyStroke> keys = drain(d);
    FUZZ_CHECK(keys.size() <= 1);
    if (!keys.empty()) FUZZ_CHECK(keys[0].ch == 0);
    d.put('x');
    keys = drain(d);
    FUZZ_CHECK(keys.size() == 1 && keys[0].ch == 'x');
}

// Esc followed by what starts no sequence: the Esc key, then that key.
void check_esc_then(int code) {
    if (code == '[' || code == 'O' || code == 27) return;
    TerminalKeyDecoder d;
    d.put(27);
    d.put(code);
    d.time_out();
    std::vector<KeyStroke> keys = drain(d);
    KeyStroke alone{};
    bool is_key = decode_terminal_char(code, &alone);
    FUZZ_CHECK(keys.size() == (is_key ? 2u : 1u));
    FUZZ_CHECK(keys[0].ch == 27 && keys[0].scan == 0x01);
    if (is_key) FUZZ_CHECK(keys[1].ch == alone.ch && keys[1].scan == alone.scan);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TerminalKeyDecoder plain, described;
    described.add_sequence("[214z", KeyStroke{0, 0x47});
    described.add_sequence("\t", KeyStroke{0, 0x0F});
    described.add_sequence("Ot", KeyStroke{0, 0x3F});
    bool any_esc = false, any_pause = false;
    std::vector<KeyStroke> keys, wanted;
    for (size_t at = 0; at < size; at++) {
        if (data[at] == 0xFF) {
            any_pause = true;
            plain.time_out();
            described.time_out();
            FUZZ_CHECK(!plain.waiting() && !described.waiting());
        } else {
            int code = data[at];
            if (code == 0xFE && at + 3 < size) {
                code = data[at + 1] | data[at + 2] << 8 | data[at + 3] << 16;
                at += 3;
            }
            check_character(code);
            check_esc_then(code);
            any_esc |= code == 27;
            KeyStroke k{};
            if (decode_terminal_char(code, &k)) wanted.push_back(k);
            plain.put(code);
            described.put(code);
        }
        for (KeyStroke k : drain(plain)) keys.push_back(k);
        drain(described);
        check_byte(data[at]);
    }
    // Without an Esc every character is a key of its own.
    if (!any_esc && !any_pause) {
        FUZZ_CHECK(keys.size() == wanted.size());
        for (size_t i = 0; i < keys.size(); i++)
            FUZZ_CHECK(keys[i].ch == wanted[i].ch && keys[i].scan == wanted[i].scan);
    }
    check_whole_sequence(data, size);
    return 0;
}
