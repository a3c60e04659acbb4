// One window of the stack and the stack itself: the record that the window
// library's two rooms share. The stack opens and closes windows; the text
// output writes into the top one, which it finds here, so neither room has to
// call the other to reach it.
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

// The top window.
Window& win_current();
