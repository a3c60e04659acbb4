// Text output and line input in the top window: a small teletype with a
// window cursor that wraps at the right edge and scrolls the interior.
#pragma once
#include <cstdint>

// Code 10 returns to column 0 and code 13 moves one row down: the reverse of
// their usual meanings. win_puts sends a 13 ahead of every 10.
void win_putc(int c);
void win_rawputc(int c, uint8_t attribute);
void win_newline();
void win_gotoxy(int16_t col, int16_t row);
void win_puts(const char* text);
void win_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reads up to maxlen characters with echo until Enter; buffer holds maxlen + 1.
void win_getline(int16_t maxlen, char* buffer);
// The text at column 0 of interior row `row`, then blanks up to column 59;
// characters only, colours and cursors untouched.
void win_putline(const char* text, int16_t row);
