// The keyboard translation of the terminal device: the characters a terminal
// sends in, PC keyboard (character, scan code) pairs out. A grey key arrives
// as an escape sequence, Esc then '[' or 'O', parameters and a final letter
// or '~' (ECMA-48's control sequence and VT100's single shift); xterm, the
// VT220, rxvt, screen, tmux and the Linux console differ in the details, and
// TERM often names another terminal than the one in use (xterm's name inside
// tmux or over ssh), so every common form is known here; the terminal's own
// description adds to them and goes first where the two differ. Nothing here
// talks to the terminal, so every key can be checked without one.
#include "pc/linux/terminal_keys.h"

#include "pc/linux/cp437.h"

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

constexpr KeyStroke key_up{0, 0x48}, key_down{0, 0x50}, key_left{0, 0x4B}, key_right{0, 0x4D};
constexpr KeyStroke key_home{0, 0x47}, key_end{0, 0x4F}, key_pgup{0, 0x49}, key_pgdn{0, 0x51};
constexpr KeyStroke key_insert{0, 0x52}, key_delete{0, 0x53};
constexpr KeyStroke key_back_tab{0, 0x0F}; // Shift+Tab
constexpr KeyStroke key_enter{13, 0x1C}, key_esc{27, 0x01}, key_backspace{8, 0x0E};

constexpr KeyStroke function_key(int n) {
    if (n == 11) return {0, 0x85};
    if (n == 12) return {0, 0x86};
    return {0, static_cast<uint8_t>(0x3B + n - 1)};
}

bool set(KeyStroke* out, int ch, int scan) {
    out->ch = static_cast<uint8_t>(ch);
    out->scan = static_cast<uint8_t>(scan);
    return true;
}

// No key's sequence is longer, after its Esc.
constexpr size_t longest_sequence = 32;

bool is_parameter(int c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(int c) { return c >= 0x20 && c <= 0x2F; }
bool is_final(int c) { return c >= 0x40 && c <= 0x7E; }

// The key of a letter that ends a cursor or function key sequence, after
// either introducer.
bool letter_key(int final, KeyStroke* out) {
    switch (final) {
    case 'A': *out = key_up; return true;
    case 'B': *out = key_down; return true;
    case 'C': *out = key_right; return true;
    case 'D': *out = key_left; return true;
    case 'H': *out = key_home; return true;
    case 'F': *out = key_end; return true;
    case 'P': case 'Q': case 'R': case 'S': *out = function_key(final - 'P' + 1); return true;
    default: return false;
    }
}

// The VT220's numbered keys, Esc [ n ~ (rxvt numbers Home and End 7 and 8;
// F6 onwards skip 16 and 22, as the VT220's keyboard had gaps there).
bool numbered_key(int n, KeyStroke* out) {
    switch (n) {
    case 1: case 7: *out = key_home; return true;
    case 2: *out = key_insert; return true;
    case 3: *out = key_delete; return true;
    case 4: case 8: *out = key_end; return true;
    case 5: *out = key_pgup; return true;
    case 6: *out = key_pgdn; return true;
    case 11: case 12: case 13: case 14: case 15: *out = function_key(n - 10); return true;
    case 17: case 18: case 19: case 20: case 21: *out = function_key(n - 11); return true;
    case 23: case 24: *out = function_key(n - 12); return true;
    default: return false;
    }
}

// A whole control sequence, Esc [ parameters final, as a key. The first
// parameter numbers a ~ key; a second one (the modifier xterm adds for
// Shift, Alt and Ctrl) changes nothing. Private parameters ('?', '<') and
// intermediates belong to reports and other keyboards' forms, no key.
bool control_sequence_key(const int* params, size_t n, int final, KeyStroke* out) {
    int first = 0;
    bool in_first = true;
    for (size_t i = 0; i < n; i++) {
        if (params[i] == ';') {
            in_first = false;
        } else if (params[i] >= '0' && params[i] <= '9') {
            if (in_first && first < 1000) first = first * 10 + (params[i] - '0');
        } else {
            return false;
        }
    }
    if (final == '~') return numbered_key(first, out);
    if (final == 'Z') {
        *out = key_back_tab;
        return true;
    }
    return letter_key(final, out);
}

} // namespace

const KeyCapability key_capabilities[] = {
    {"kcuu1", key_up},     {"kcud1", key_down},  {"kcub1", key_left},   {"kcuf1", key_right},
    {"khome", key_home},   {"kend", key_end},    {"kpp", key_pgup},     {"knp", key_pgdn},
    {"kich1", key_insert}, {"kdch1", key_delete}, {"kcbt", key_back_tab}, {"kent", key_enter},
    {"kbs", key_backspace}, {"ka1", key_home},   {"ka3", key_pgup},     {"kc1", key_end},
    {"kc3", key_pgdn},     {"kf1", function_key(1)}, {"kf2", function_key(2)},
    {"kf3", function_key(3)}, {"kf4", function_key(4)}, {"kf5", function_key(5)},
    {"kf6", function_key(6)}, {"kf7", function_key(7)}, {"kf8", function_key(8)},
    {"kf9", function_key(9)}, {"kf10", function_key(10)}, {"kf11", function_key(11)},
    {"kf12", function_key(12)},
};
const size_t key_capability_count = sizeof key_capabilities / sizeof key_capabilities[0];

uint8_t ascii_scan_code(int ch) {
    if (ch < 0x20 || ch > 0x7E) return 0;
    return printable_scans[ch - 0x20];
}

bool decode_terminal_char(int code, KeyStroke* out) {
    if (code < 0) return false;
    switch (code) {
    case 13: return set(out, 13, 0x1C);          // Ctrl+M is Enter
    case 9: return set(out, 9, 0x0F);            // Ctrl+I is Tab
    case 8: case 127: return set(out, 8, 0x0E);  // Ctrl+H is Backspace
    case 27: *out = key_esc; return true;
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

void TerminalKeyDecoder::add_sequence(const std::string& after_esc, KeyStroke key) {
    if (after_esc.empty() || after_esc.size() > longest_sequence) return;
    for (char c : after_esc)
        if (static_cast<unsigned char>(c) >= 0x80) return;
    described_.emplace_back(after_esc, key);
}

void TerminalKeyDecoder::put(int code) {
    if (!in_sequence_) {
        KeyStroke key{};
        if (code == 27) {
            in_sequence_ = true;
            overlong_ = false;
            sequence_.clear();
        } else if (decode_terminal_char(code, &key)) {
            keys_.push_back(key);
        }
        return;
    }
    if (sequence_.size() >= longest_sequence && (is_parameter(code) || is_intermediate(code))) {
        // No key is this long: the parameters are swallowed up to the end
        // of the sequence, which is dropped whole.
        overlong_ = true;
        return;
    }
    sequence_.push_back(code);
    settle(false);
}

void TerminalKeyDecoder::time_out() {
    while (in_sequence_) settle(true);
}

bool TerminalKeyDecoder::take(KeyStroke* out) {
    if (keys_.empty()) return false;
    *out = keys_.front();
    keys_.pop_front();
    return true;
}

void TerminalKeyDecoder::settle(bool timed_out) {
    Result r = match(timed_out);
    if (r.kind == Match::more) return;
    std::vector<int> rest(sequence_.begin() + static_cast<std::ptrdiff_t>(r.used), sequence_.end());
    in_sequence_ = false;
    sequence_.clear();
    if (r.kind == Match::key) keys_.push_back(r.key);
    if (r.kind == Match::lone_esc) keys_.push_back(key_esc);
    for (int c : rest) put(c);
}

TerminalKeyDecoder::Result TerminalKeyDecoder::match(bool timed_out) const {
    const std::vector<int>& s = sequence_;
    if (s.empty()) return {timed_out ? Match::lone_esc : Match::more, 0, {}};
    if (overlong_) {
        Result r = match_common();
        if (r.kind == Match::more && !timed_out) return r;
        if (r.kind == Match::key || r.kind == Match::more) return {Match::dropped, s.size(), {}};
        return r;
    }
    bool longer_described = false;
    for (const auto& [text, key] : described_) {
        if (text.size() < s.size()) continue;
        bool same = true;
        for (size_t i = 0; i < s.size() && same; i++) same = s[i] == static_cast<unsigned char>(text[i]);
        if (!same) continue;
        if (text.size() == s.size()) return {Match::key, s.size(), key};
        longer_described = true;
    }
    if (longer_described && !timed_out) return {Match::more, 0, {}};
    Result r = match_common();
    if (r.kind != Match::more) return r;
    // Cut short: an introducer alone was Esc and a key of its own, typed
    // quickly; anything longer was a sequence, and none of it is a key.
    if (timed_out) return {s.size() == 1 ? Match::lone_esc : Match::dropped, s.size() == 1 ? 0 : s.size(), {}};
    return r;
}

// The common forms. A character that cannot stand inside a sequence ends it
// unfinished: the sequence is dropped and that character is read again (an
// introducer alone was Esc and a key of its own, as when cut short).
TerminalKeyDecoder::Result TerminalKeyDecoder::match_common() const {
    const std::vector<int>& s = sequence_;
    const Result more{Match::more, 0, {}};
    auto broken_at = [](size_t i) { return i == 1 ? Result{Match::lone_esc, 0, {}} : Result{Match::dropped, i, {}}; };
    KeyStroke key{};
    if (s[0] == '[') {
        if (s.size() == 1) return more;
        if (s[1] == '[') {
            // The Linux console's F1 to F5: Esc [ [ A to E.
            if (s.size() == 2) return more;
            if (s[2] >= 'A' && s[2] <= 'E') return {Match::key, 3, function_key(s[2] - 'A' + 1)};
            return {Match::dropped, is_final(s[2]) ? 3u : 2u, {}};
        }
        size_t i = 1;
        while (i < s.size() && (is_parameter(s[i]) || is_intermediate(s[i]))) i++;
        if (i == s.size()) return more;
        if (!is_final(s[i])) return broken_at(i);
        if (control_sequence_key(s.data() + 1, i - 1, s[i], &key)) return {Match::key, i + 1, key};
        return {Match::dropped, i + 1, {}};
    }
    if (s[0] == 'O') {
        // Esc O letter; an old xterm puts a modifier digit between.
        size_t i = 1;
        while (i < s.size() && is_parameter(s[i])) i++;
        if (i == s.size()) return more;
        if (!is_final(s[i])) return broken_at(i);
        if (s[i] == 'M') return {Match::key, i + 1, key_enter}; // Enter of the keypad
        if (letter_key(s[i], &key)) return {Match::key, i + 1, key};
        return {Match::dropped, i + 1, {}};
    }
    return {Match::lone_esc, 0, {}};
}
