// The window stack: framed text windows drawn straight into the screen's
// cells over the page, each saving what it covers and giving it back when it
// closes. At most ten are open; they close in the reverse order of opening.
#pragma once
#include "ui/window.h"

#include <cstdint>

// x, y, width and height of the interior, 0-based; title may be null.
void win_open(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t attribute,
              uint8_t frame, const char* title);
void win_close();
// Opens again the window last closed just above the top, with a blank interior.
void win_reopen();
// Blanks the top window's interior and puts its cursor at 0, 0.
void win_clear();

// Frees what is open and goes back to an empty stack (for tests).
void window_stack_reset();
