// Decimal text to a signed 32-bit number, read the way the C library reads a
// decimal long: leading white space, an optional sign, then the digits up to
// the first other character; no digits give 0. The two readings differ only
// in what a value beyond 32 bits becomes.
#pragma once
#include <cstdint>

// Saturates: a value above 2147483647 gives 2147483647, one below
// -2147483648 gives -2147483648, as strtol does with a 32-bit long. The
// starting sector and the length of a disk range are read so: an overlong
// number can only land past the end of a disk or past the buffer, never on
// a sector that nobody typed.
int32_t decimal_long(const char* text);

// Wraps modulo 2^32, as atol does on a compiler that never checks: the byte
// count of import and export, which the buffer's bounds limit anyway.
int32_t decimal_value(const char* text);
