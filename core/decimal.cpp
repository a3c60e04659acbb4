// Decimal text to a 32-bit number, in the two ways the program reads one: a
// disk range saturates at the ends of the range of a 32-bit long, an import
// or export count wraps as an unchecked conversion does.
#include "core/decimal.h"

namespace {

struct Digits {
    bool negative = false;
    uint32_t wrapped = 0;   // the magnitude modulo 2^32
    uint64_t saturated = 0; // the magnitude, held at 2^31 once it gets there
};

Digits read_digits(const char* text) {
    Digits d;
    if (text == nullptr) return d;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
    if (*p == '+' || *p == '-') d.negative = *p++ == '-';
    constexpr uint64_t cap = uint64_t{1} << 31;
    for (; *p >= '0' && *p <= '9'; p++) {
        const auto digit = static_cast<uint32_t>(*p - '0');
        d.wrapped = d.wrapped * 10u + digit;
        if (d.saturated < cap) d.saturated = d.saturated * 10u + digit;
        if (d.saturated > cap) d.saturated = cap;
    }
    return d;
}

} // namespace

int32_t decimal_long(const char* text) {
    const Digits d = read_digits(text);
    if (d.negative) return static_cast<int32_t>(-static_cast<int64_t>(d.saturated));
    return d.saturated > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d.saturated);
}

int32_t decimal_value(const char* text) {
    const Digits d = read_digits(text);
    return static_cast<int32_t>(d.negative ? 0u - d.wrapped : d.wrapped);
}
