// The window stack: framed text windows drawn straight into the screen's
// cells over the page, each saving what it covers and giving it back when it
// closes. At most ten are open; they close in the reverse order of opening.
#pragma once
#include <cstdint>

struct Window {
    int16_t x, y;          // screen column and row of the interior's top-left cell
    int16_t width, height; // interior size, border not counted
    int16_t cur_col, cur_row; // window cursor inside the interior; row -1 is the top border
    uint8_t attr;
    uint8_t frame; // 1 asks for a border
    uint8_t border_top, border_bottom, border_left, border_right;
    char title[80];
};

constexpr int win_max = 10;

struct WindowStack {
    Window win_stack[win_max] = {};
    int16_t win_top = -1;
    uint8_t* win_save[win_max] = {}; // save-under blocks, column-major
    uint8_t screen_cursor_x = 1, screen_cursor_y = 1; // found when the first window opened
    uint8_t screen_attr = 0x07;
    uint8_t narrow_switched = 0; // 1 while a 40-column screen is held in 80 columns
    uint8_t narrow_copy[2000] = {};
};

extern WindowStack ws;

// x, y, width and height of the interior, 0-based; title may be null.
void win_open(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t attribute,
              uint8_t frame, const char* title);
void win_close();
// Opens again the window last closed just above the top, with a blank interior.
void win_reopen();
// Blanks the top window's interior and puts its cursor at 0, 0.
void win_clear();

// The top window.
Window& win_current();

// Frees what is open and goes back to an empty stack (for tests).
void window_stack_reset();
