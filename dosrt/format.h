// The formatter of the C library's printf family, for the DOS runtime: flags
// (- 0 + blank), a width and a precision (digits or *), the lengths hh, h, l,
// ll and z, and the conversions d i u x X o c s and %. Written in plain
// C++ so that the host's own printf can check it.
#pragma once
#include <cstdarg>
#include <cstddef>

// As vsnprintf: at most size - 1 characters and a zero into out (nothing when
// size is 0); returns the length the whole text has.
int format_text(char* out, size_t size, const char* format, va_list args);
