// The grid chooser. The highlight is the cell's attribute with foreground
// and background swapped, so drawing it twice takes it off again: each pass
// toggles the current item and then the previous one, which leaves a single
// highlighted item whether the bar moved or not. The arrows wrap around
// within their row or column. Typing an item's character takes it at once;
// Enter and Esc are never typed items, and the other grey keys do nothing.
#include "core/grid_chooser.h"

#include "core/editor_state.h"
#include "core/getkey.h"
#include "ui/console.h"
#include "ui/window_stack.h"

namespace {
struct GridPlace {
    const uint8_t* items;
    int16_t col0, row0, columns, rows, cell_width;
    uint8_t exact;
};

bool matches(uint8_t item, int k, uint8_t exact) {
    return item == k || (exact == 0 && k >= 'a' && k <= 'z' && item == k - 32);
}

int first_match(const GridPlace& g, int k) {
    int count = g.columns * g.rows;
    for (int i = 0; i < count; i++)
        if (matches(g.items[i], k, g.exact)) return i;
    return -1;
}

void toggle(const GridPlace& g, int col, int row) {
    const Window& w = win_current();
    int y = w.y + g.row0 + row;
    for (int i = 0; i < g.cell_width; i++) {
        int x = w.x + g.col0 + col * g.cell_width + i;
        if (x < 0 || x >= 80 || y < 0 || y >= 25) continue;
        HugePtr a = screen_cells + (y * 80 + x) * 2 + 1;
        *a = static_cast<uint8_t>((*a & 0x0F) << 4 | *a >> 4);
    }
}

bool is_move(int key) { return key == K_UP || key == K_DOWN || key == K_LEFT || key == K_RIGHT; }
} // namespace

int16_t grid_choose(const uint8_t* items, int16_t col0, int16_t row0, int16_t columns,
                    int16_t rows, int16_t cell_width, uint8_t initial, uint8_t exact) {
    GridPlace g{items, col0, row0, columns, rows, cell_width, exact};
    int start = first_match(g, initial);
    if (start < 0) start = 0;
    int col = start % columns, row = start / columns;
    int prev_col = col, prev_row = row;
    toggle(g, col, row);
    for (;;) {
        toggle(g, col, row);
        toggle(g, prev_col, prev_row);
        int key;
        for (;;) {
            key = getkey();
            if (is_move(key) || key == K_ENTER || key == K_ESC) break;
            if (key >= 256) continue;
            int hit = first_match(g, key);
            if (hit >= 0) return items[hit];
        }
        if (key == K_ESC) return -1;
        prev_col = col;
        prev_row = row;
        if (key == K_UP) row = row == 0 ? rows - 1 : row - 1;
        if (key == K_DOWN) row = row == rows - 1 ? 0 : row + 1;
        if (key == K_LEFT) col = col == 0 ? columns - 1 : col - 1;
        if (key == K_RIGHT) col = col == columns - 1 ? 0 : col + 1;
        if (key == K_ENTER) return items[row * columns + col];
    }
}

uint8_t choose_symbol(const char* title) {
    win_open(30, 3, 20, 18, 0x1F, 1, title);
    const Window& w = win_current();
    uint8_t table[256];
    for (int k = 0; k < 256; k++) {
        table[k] = static_cast<uint8_t>(k);
        screen_cells[((w.y + 1 + k / 16) * 80 + w.x + 2 + k % 16) * 2] = table[k];
    }
    int16_t r = grid_choose(table, 2, 1, 16, 16, 1, ed.cur_symbol, 1);
    win_close();
    return r == -1 ? ed.cur_symbol : static_cast<uint8_t>(r);
}
