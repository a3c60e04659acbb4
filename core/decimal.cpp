// Decimal text to a 32-bit number, as atol reads it on a 16-bit compiler
// with a 32-bit long: no overflow check, the value simply wraps.
#include "core/decimal.h"

int32_t decimal_value(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; p++) value = value * 10u + static_cast<uint32_t>(*p - '0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}
