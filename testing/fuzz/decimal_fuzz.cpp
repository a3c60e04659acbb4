// The decimal readings over any text. The input, made a C string, is read
// the two ways the program reads numbers: the starting sector and the length
// (command line and disk-range dialog) by decimal_long, as the C library's
// strtol reads a signed long of 32 bits, saturating at 2147483647 and
// -2147483648; the byte count of import and export by decimal_value, the
// same way but wrapping modulo 2^32. strtol itself is the oracle of the
// first; the second is checked against the digit string's value modulo 2^32,
// worked out nine digits at a time, and agrees with strtol wherever the value
// fits in 32 bits.
#include "core/decimal.h"
#include "testing/fuzz/fuzz_check.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// strtol in 32 bits: what the sector and the length must be.
int32_t saturated(const char* text) {
    const long v = std::strtol(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The count: the value of the digits modulo 2^32, with its sign.
int32_t wrapped(const char* text) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) p++;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') p++;
    const size_t digits = std::strspn(p, "0123456789");
    uint64_t value = 0;
    for (size_t at = 0; at < digits; at += 9) {
        const size_t n = digits - at < 9 ? digits - at : 9;
        char chunk[10] = {};
        std::memcpy(chunk, p + at, n);
        uint64_t scale = 1;
        for (size_t i = 0; i < n; i++) scale *= 10;
        value = (value * scale + std::strtoul(chunk, nullptr, 10)) & 0xFFFFFFFFu;
    }
    if (negative) value = (0x100000000u - value) & 0xFFFFFFFFu;
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the text and its zero on the heap: a read past the zero shows.
    const size_t len = strnlen(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<char[]> text(new char[len + 1]);
    std::memcpy(text.get(), data, len);
    text[len] = '\0';

    const int32_t sat = saturated(text.get());
    const int32_t count = decimal_value(text.get());
    FUZZ_CHECK(decimal_long(text.get()) == sat);
    FUZZ_CHECK(count == wrapped(text.get()));
    if (sat != INT32_MAX && sat != INT32_MIN) FUZZ_CHECK(count == sat);
    return 0;
}
