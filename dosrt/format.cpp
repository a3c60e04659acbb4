// The printf formatter. Every conversion is built into a small field of its
// own (sign, prefix, digits) and then padded to its width, so that the
// output buffer is only ever written through one place that keeps to its
// size, however long the text would be.
#include "dosrt/format.h"

#include <cstdint>

namespace {

// len counts every character of the text, stored or not, which gives format_text its return value.
// With size 4, "abcdef" stores a, b and c, and len still reaches 6.
struct Out {
    char* buf;
    size_t size;
    size_t len = 0;
    void put(char c) {
        // The last byte is kept for the closing zero. Adding 1 to len, rather than taking 1 from
        // size, keeps a size of 0 from wrapping round, so buf is then never touched.
        if (len + 1 < size) buf[len] = c;
        len++;
    }
    void repeat(char c, int n) {
        for (; n > 0; n--) put(c);
    }
};

struct Conversion {
    bool left = false, zero = false, plus = false, space = false, alt = false;
    int width = 0;
    // -1 stands for no precision given, which differs from 0: a precision of 0 can remove the
    // digit of a zero value or all of a string.
    int precision = -1;
    char length = 0; // 'H' hh, 'h', 'l', 'L' ll, 'z'
};

// Digits of v in base, least significant first; returns how many.
int digits_of(unsigned long long v, unsigned base, bool upper, char* d) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int n = 0;
    // The loop runs at least once, so the value 0 still yields the digit 0.
    do {
        d[n++] = set[v % base];
        v /= base;
    } while (v != 0);
    return n;
}

// Writes blanks, sign, prefix, zeros and digits in that order. The padding goes to just one of
// three places: before the sign, between prefix and digits, or at the end. For example, 42 with
// "%+06d" has a body of 3 and a pad of 3, giving +00042.
void put_number(Out& out, const Conversion& s, unsigned long long magnitude, bool negative,
                unsigned base, bool upper, bool is_signed) {
    // The longest case is a 64-bit value in octal, which takes 22 digits.
    char digits[24];
    int n = digits_of(magnitude, base, upper, digits);
    // A precision of 0 prints no digit for the value 0.
    if (s.precision == 0 && magnitude == 0) n = 0;
    char sign = 0;
    // Plus wins over blank when both flags are given, and unsigned conversions ignore both.
    if (is_signed) sign = negative ? '-' : s.plus ? '+' : s.space ? ' ' : 0;
    const bool hex_prefix = s.alt && base == 16 && magnitude != 0;
    const char prefix[2] = {'0', upper ? 'X' : 'x'};
    const int prefix_len = hex_prefix ? 2 : 0;
    int zeros = s.precision > n ? s.precision - n : 0;
    // Octal needs just one leading 0, so none is added when the precision already supplies one or
    // the top digit is 0. With "%#o" 8 becomes 010; with "%#.0o" the value 0, left without digits
    // above, gets its 0 back.
    if (s.alt && base == 8 && zeros == 0 && (n == 0 || digits[n - 1] != '0')) zeros = 1;
    int body = (sign ? 1 : 0) + prefix_len + zeros + n;
    // For 5 with "%8.3d", zeros is 2 and body 3, so five blanks come before 005.
    int pad = s.width > body ? s.width - body : 0;
    // The 0 flag pads with zeros after the sign, unless a precision is given.
    bool zero_pad = s.zero && !s.left && s.precision < 0;
    if (!s.left && !zero_pad) out.repeat(' ', pad);
    if (sign) out.put(sign);
    for (int i = 0; i < prefix_len; i++) out.put(prefix[i]);
    if (zero_pad) out.repeat('0', pad);
    out.repeat('0', zeros);
    while (n > 0) out.put(digits[--n]);
    if (s.left) out.repeat(' ', pad);
}

// The precision is the most characters taken, and it cuts the "(null)" text as well. "%5.2s" with
// "abc" gives three blanks and ab.
void put_text(Out& out, const Conversion& s, const char* text) {
    if (text == nullptr) text = "(null)";
    int n = 0;
    while (text[n] != '\0' && (s.precision < 0 || n < s.precision)) n++;
    int pad = s.width > n ? s.width - n : 0;
    if (!s.left) out.repeat(' ', pad);
    for (int i = 0; i < n; i++) out.put(text[i]);
    if (s.left) out.repeat(' ', pad);
}

// short and char arguments arrive widened to int, so they are fetched as int and then cut back:
// 300 with "%hhd" prints 44. args is a reference, so each fetch moves the caller on to its next
// argument.
long long signed_arg(const Conversion& s, va_list& args) {
    switch (s.length) {
    case 'l': return va_arg(args, long);
    case 'L': return va_arg(args, long long);
    case 'z': return static_cast<long long>(va_arg(args, size_t));
    case 'h': return static_cast<short>(va_arg(args, int));
    case 'H': return static_cast<signed char>(va_arg(args, int));
    default: return va_arg(args, int);
    }
}

// The cast drops the bits above the named length, so -1 prints as 255 with "%hhu" and as 65535
// with "%hu".
unsigned long long unsigned_arg(const Conversion& s, va_list& args) {
    switch (s.length) {
    case 'l': return va_arg(args, unsigned long);
    case 'L': return va_arg(args, unsigned long long);
    case 'z': return va_arg(args, size_t);
    case 'h': return static_cast<unsigned short>(va_arg(args, unsigned));
    case 'H': return static_cast<unsigned char>(va_arg(args, unsigned));
    default: return va_arg(args, unsigned);
    }
}

// Reads into s the flags, width, precision and length of the conversion
// whose % p points at, taking a width or precision of * from args; returns
// where its conversion letter is.
const char* parse_conversion(const char* p, va_list& args, Conversion& s) {
    for (;; p++) {
        switch (p[1]) {
        case '-': s.left = true; continue;
        case '0': s.zero = true; continue;
        case '+': s.plus = true; continue;
        case ' ': s.space = true; continue;
        case '#': s.alt = true; continue;
        }
        break;
    }
    p++;
    if (*p == '*') {
        s.width = va_arg(args, int);
        if (s.width < 0) {
            s.left = true;
            s.width = -s.width;
        }
        p++;
    } else {
        while (*p >= '0' && *p <= '9') s.width = s.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
        p++;
        s.precision = 0;
        if (*p == '*') {
            s.precision = va_arg(args, int);
            p++;
        } else {
            while (*p >= '0' && *p <= '9') s.precision = s.precision * 10 + (*p++ - '0');
        }
    }
    if (*p == 'h') {
        s.length = p[1] == 'h' ? 'H' : 'h';
        p += s.length == 'H' ? 2 : 1;
    } else if (*p == 'l') {
        s.length = p[1] == 'l' ? 'L' : 'l';
        p += s.length == 'L' ? 2 : 1;
    } else if (*p == 'z') {
        s.length = 'z';
        p++;
    }
    return p;
}

// Writes the value that conversion letter c takes from args, shaped by s.
void put_conversion(Out& out, const Conversion& s, char c, va_list& args) {
    switch (c) {
    case 'd':
    case 'i': {
        long long v = signed_arg(s, args);
        unsigned long long m = v < 0 ? 0ull - static_cast<unsigned long long>(v)
                                     : static_cast<unsigned long long>(v);
        put_number(out, s, m, v < 0, 10, false, true);
        break;
    }
    case 'u': put_number(out, s, unsigned_arg(s, args), false, 10, false, false); break;
    case 'x': put_number(out, s, unsigned_arg(s, args), false, 16, false, false); break;
    case 'X': put_number(out, s, unsigned_arg(s, args), false, 16, true, false); break;
    case 'o': put_number(out, s, unsigned_arg(s, args), false, 8, false, false); break;
    case 'c': {
        char text[2] = {static_cast<char>(va_arg(args, int)), '\0'};
        Conversion one = s;
        one.precision = 1;
        // A character 0 still takes its place.
        if (text[0] == '\0') {
            int pad = s.width > 1 ? s.width - 1 : 0;
            if (!s.left) out.repeat(' ', pad);
            out.put('\0');
            if (s.left) out.repeat(' ', pad);
        } else {
            put_text(out, one, text);
        }
        break;
    }
    case 's': put_text(out, s, va_arg(args, const char*)); break;
    case '%': out.put('%'); break;
    default:
        // An unknown conversion is shown as written.
        out.put('%');
        out.put(c);
        break;
    }
}

} // namespace

int format_text(char* buf, size_t size, const char* format, va_list ap) {
    Out out{buf, size};
    va_list args;
    va_copy(args, ap);
    for (const char* p = format; *p != '\0'; p++) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        Conversion s;
        p = parse_conversion(p, args, s);
        if (*p == '\0') break; // a lone % at the end prints nothing
        put_conversion(out, s, *p, args);
    }
    va_end(args);
    if (size > 0) buf[out.len < size ? out.len : size - 1] = '\0';
    return static_cast<int>(out.len);
}
