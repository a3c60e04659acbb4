// The C library's reading of an integer from text (strtol), for the DOS
// runtime, where a long has 32 bits: white space, an optional sign, then
// digits of the base (0: decimal, octal after a leading 0, hexadecimal after
// 0x or 0X). A value beyond 32 bits is held at the nearest end of the range.
#pragma once
#include <cstdint>

struct DecimalReading {
    int32_t value;
    const char* end;  // the first character not taken; the text itself when no digit was
    bool out_of_range; // the value was held at INT32_MIN or INT32_MAX
};

DecimalReading read_integer(const char* text, int base);
