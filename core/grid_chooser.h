// The grid chooser: a highlight bar over a grid of characters already drawn
// in the top window, and the symbol selection built on it.
#pragma once
#include <cstdint>

// items holds columns x rows codes, row after row; the item in grid column
// c, row r takes cell_width cells from interior column col0 + c * cell_width,
// interior row row0 + r. The highlight starts on the first item matching
// initial. Returns the chosen code, or -1 for Esc; the window stays open.
// With exact 0 a lower-case letter also matches its capital.
int16_t grid_choose(const uint8_t* items, int16_t col0, int16_t row0, int16_t columns,
                    int16_t rows, int16_t cell_width, uint8_t initial, uint8_t exact);
// All 256 codes in a 16 x 16 grid; the chosen code, or cur_symbol on Esc.
uint8_t choose_symbol(const char* title);
