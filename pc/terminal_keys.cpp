// The keyboard translation of the terminal device: terminal characters and
// curses key codes in, PC keyboard (character, scan code) pairs out. Nothing
// here talks to the terminal, so every key can be checked without one.
#include "pc/terminal_keys.h"

#include "pc/cp437.h"

#include <curses.h>

namespace {

// Scan codes of the US keyboard, set 1, indexed by ASCII from 0x20; a shifted
// character has the scan code of its key.
constexpr uint8_t printable_scans[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35, // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C, // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,       // xyz{|}~
};

bool set(KeyStroke* out, int ch, int scan) {
    out->ch = static_cast<uint8_t>(ch);
    out->scan = static_cast<uint8_t>(scan);
    return true;
}

bool decode_function_key(int code, KeyStroke* out) {
    if (code >= KEY_F(1) && code <= KEY_F(10)) return set(out, 0, 0x3B + (code - KEY_F(1)));
    switch (code) {
    case KEY_F(11): return set(out, 0, 0x85);
    case KEY_F(12): return set(out, 0, 0x86);
    case KEY_UP: return set(out, 0, 0x48);
    case KEY_DOWN: return set(out, 0, 0x50);
    case KEY_LEFT: return set(out, 0, 0x4B);
    case KEY_RIGHT: return set(out, 0, 0x4D);
    case KEY_HOME: case KEY_A1: return set(out, 0, 0x47);
    case KEY_END: case KEY_C1: return set(out, 0, 0x4F);
    case KEY_PPAGE: case KEY_A3: return set(out, 0, 0x49);
    case KEY_NPAGE: case KEY_C3: return set(out, 0, 0x51);
    case KEY_IC: return set(out, 0, 0x52);
    case KEY_DC: return set(out, 0, 0x53);
    case KEY_BACKSPACE: return set(out, 8, 0x0E);
    case KEY_ENTER: return set(out, 13, 0x1C);
    case KEY_BTAB: return set(out, 0, 0x0F); // Shift+Tab
    default: return false;
    }
}

} // namespace

uint8_t ascii_scan_code(int ch) {
    if (ch < 0x20 || ch > 0x7E) return 0;
    return printable_scans[ch - 0x20];
}

bool decode_terminal_key(int code, bool is_function_key, bool alt, KeyStroke* out) {
    if (is_function_key) return decode_function_key(code, out);
    if (code < 0) return false;
    // Alt+letter has no character, only the letter key's scan code.
    if (alt && ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')))
        return set(out, 0, ascii_scan_code(code));
    switch (code) {
    case 13: return set(out, 13, 0x1C);          // Ctrl+M is Enter
    case 9: return set(out, 9, 0x0F);            // Ctrl+I is Tab
    case 8: case 127: return set(out, 8, 0x0E);  // Ctrl+H is Backspace
    case 27: return set(out, 27, 0x01);
    case 0: return set(out, 0, 0x03);  // Ctrl+@, the PC's Ctrl+2
    case 28: return set(out, 28, 0x2B); // Ctrl+backslash
    case 29: return set(out, 29, 0x1B); // Ctrl+]
    case 30: return set(out, 30, 0x07); // Ctrl+^
    case 31: return set(out, 31, 0x0C); // Ctrl+_
    default: break;
    }
    if (code < 27) return set(out, code, ascii_scan_code('a' + code - 1));
    if (code < 0x7F) return set(out, code, ascii_scan_code(code));
    int pc = unicode_to_cp437(static_cast<char32_t>(code));
    if (pc < 0) return false;
    return set(out, pc, 0);
}
