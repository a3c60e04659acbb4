// The C library's decimal text-to-long conversion, in 32 bits: leading white
// space, an optional sign, the digits up to the first other character; no
// digits give 0, and a value beyond 32 bits wraps.
#pragma once
#include <cstdint>

int32_t decimal_value(const char* text);
