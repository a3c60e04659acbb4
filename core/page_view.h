// The page view: one page of the edit buffer as the 2000 cells of the screen.
#pragma once

// Redraws all 2000 cells of page cur_page.
void draw_page();
// Draws one cell (0 to 1999) of the current page showing byte.
void show_byte(int cell, int byte);
// The End key: the cursor to the last byte, its page drawn when it changes.
void goto_last_byte();
