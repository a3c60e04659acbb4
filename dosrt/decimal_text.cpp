// strtol's reading in 32 bits. The digits are gathered into an unsigned
// magnitude that stops growing once it passes what either end of the range
// can take, so a long run of digits can neither wrap nor overflow.
#include "dosrt/decimal_text.h"

namespace {
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
} // namespace

DecimalReading read_integer(const char* text, int base) {
    DecimalReading r{0, text, false};
    if (base < 0 || base == 1 || base > 36) return r;
    const char* p = text;
    while (is_space(*p)) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // "0x" counts as a prefix only when a hexadecimal digit follows it;
    // otherwise the 0 alone is the number.
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        digit_value(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == '0' ? 8 : 10;
    }
    const uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    uint32_t magnitude = 0;
    const char* start = p;
    for (; digit_value(*p) < base; p++) {
        const auto d = static_cast<uint32_t>(digit_value(*p));
        if (r.out_of_range || magnitude > (limit - d) / static_cast<uint32_t>(base)) {
            r.out_of_range = true;
        } else {
            magnitude = magnitude * static_cast<uint32_t>(base) + d;
        }
    }
    if (p == start) return r;
    r.end = p;
    if (r.out_of_range) magnitude = limit;
    r.value = negative ? static_cast<int32_t>(0u - magnitude) : static_cast<int32_t>(magnitude);
    return r;
}
