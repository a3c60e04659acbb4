// The window stack. Opening a window saves the cells of its outer rectangle,
// column by column, into a heap block of its own, blanks them in the
// window's colour and draws a double-line border where it fits on the
// screen. The first window of a stack also hides a 40-column screen: it
// switches to the matching 80-column mode and spreads the picture over the
// even columns; the close that empties the stack gathers it in again.
#include "ui/window_stack.h"

#include "pc/far_memory.h"
#include "ui/console.h"
#include "ui/window_text.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// A cell is two bytes, character then attribute, in rows of 80: column 10 of row 5 starts at byte
// (5 * 80 + 10) * 2 = 820.
HugePtr cell(int col, int row) { return screen_cells + (row * 80 + col) * 2; }

struct Outer {
    int left, top, right, bottom; // inclusive screen cells
};

// Only a border that is drawn widens the rectangle: x 10 and width 30 with both side borders give
// columns 9 to 40. win_close works it out again from the record, so position, size and border
// flags must not change while the window is open.
Outer outer_of(const Window& w) {
    return {w.x - w.border_left, w.y - w.border_top, w.x + w.width + w.border_right - 1,
            w.y + w.height + w.border_bottom - 1};
}

// The console counts columns and rows from 1, the window record from 0.
void place_cursor(const Window& w) { con_gotoxy(w.x + w.cur_col + 1, w.y + w.cur_row + 1); }

void widen_narrow_screen() {
    // The picture is copied out first, since spreading it in place would overwrite cells not yet
    // read: cell 1 lands where cell 2 was.
    far_copy(ws.narrow_copy, screen_cells, 2000);
    con_set_mode(static_cast<uint8_t>(console.mode + 2));
    for (int i = 0; i < 1000; i++) {
        // Row 1, column 3 is i = 43 and goes to byte 172, which is cell 86 of the wide screen: row
        // 1, column 6.
        screen_cells[4 * i] = ws.narrow_copy[2 * i];
        screen_cells[4 * i + 1] = ws.narrow_copy[2 * i + 1];
    }
    ws.narrow_switched = 1;
}

void gather_narrow_screen(uint8_t mode) {
    ws.narrow_switched = 0;
    for (int j = 0; j < 1000; j++) {
        ws.narrow_copy[2 * j] = screen_cells[4 * j];
        ws.narrow_copy[2 * j + 1] = screen_cells[4 * j + 1];
    }
    con_set_mode(static_cast<uint8_t>(mode - 2));
    far_copy(screen_cells, ws.narrow_copy, 2000);
}

// A new heap block holding the cells of o, column by column, for the close
// to put back. Without the memory for it the program cannot go on.
uint8_t* save_under(const Outer& o) {
    size_t size = static_cast<size_t>((o.right - o.left + 1) * (o.bottom - o.top + 1) * 2);
    auto* block = static_cast<uint8_t*>(std::malloc(size));
    if (block == nullptr) {
        std::fputs("Out of memory", stderr);
        std::exit(1);
    }
    uint8_t* p = block;
    for (int c = o.left; c <= o.right; c++) {
        for (int r = o.top; r <= o.bottom; r++) {
            *p++ = cell(c, r)[0];
            *p++ = cell(c, r)[1];
        }
    }
    return block;
}

// The cells of o blank, in attribute.
void blank(const Outer& o, uint8_t attribute) {
    for (int c = o.left; c <= o.right; c++) {
        for (int r = o.top; r <= o.bottom; r++) {
            cell(c, r)[0] = ' ';
            cell(c, r)[1] = attribute;
        }
    }
}

// The double line round the interior of width by height cells at x, y, on
// the sides where w has a border.
void draw_border(int x, int y, int width, int height, const Window& w) {
    if (w.border_top)
        for (int c = x; c < x + width; c++) cell(c, y - 1)[0] = 205;
    if (w.border_bottom)
        for (int c = x; c < x + width; c++) cell(c, y + height)[0] = 205;
    if (w.border_left)
        for (int r = y; r < y + height; r++) cell(x - 1, r)[0] = 186;
    if (w.border_right)
        for (int r = y; r < y + height; r++) cell(x + width, r)[0] = 186;
    if (w.border_top && w.border_left) cell(x - 1, y - 1)[0] = 201;
    if (w.border_top && w.border_right) cell(x + width, y - 1)[0] = 187;
    if (w.border_bottom && w.border_left) cell(x - 1, y + height)[0] = 200;
    if (w.border_bottom && w.border_right) cell(x + width, y + height)[0] = 188;
}

// Keeps title (nullptr: none) as w's and writes it centred on w's top
// border, or on its first row where it has none, the cursor two lines below
// it; w is the top window, the one the window text writes into.
void show_title(Window& w, const char* title) {
    if (title == nullptr) {
        w.title[0] = '\0';
        return;
    }
    std::strncpy(w.title, title, sizeof w.title - 1);
    w.title[sizeof w.title - 1] = '\0';
    int len = static_cast<int>(std::strlen(w.title));
    int col = len > w.width ? 0 : (w.width - len) / 2;
    win_gotoxy(static_cast<int16_t>(col), static_cast<int16_t>(1 - 2 * w.border_top));
    win_printf("%s\n\n", w.title);
}
} // namespace

void win_open(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t attribute,
              uint8_t frame, const char* title) {
    assert(x >= 0 && y >= 0 && width >= 1 && height >= 1 && x + width <= 80 && y + height <= 25);
    assert(ws.win_top < win_max - 1);
    assert(title == nullptr || std::strlen(title) < 80);

    if (ws.win_top == -1) {
        TextInfo info = con_query();
        ws.screen_cursor_x = info.cursor_x;
        ws.screen_cursor_y = info.cursor_y;
        ws.screen_attr = info.attr;
        if (info.mode < 2) widen_narrow_screen();
    }
    ws.win_top++;
    Window& w = ws.win_stack[ws.win_top];
    w.frame = frame;
    bool framed = frame == 1;
    w.border_left = framed && x >= 1;
    w.border_right = framed && x + width <= 79;
    w.border_top = framed && y >= 1;
    w.border_bottom = framed && y + height <= 24;
    w.x = x;
    w.y = y;
    w.width = width;
    w.height = height;

    const Outer o = outer_of(w);
    ws.win_save[ws.win_top] = save_under(o);
    blank(o, attribute);
    draw_border(x, y, width, height, w);

    w.attr = attribute;
    con_set_attr(attribute);
    w.cur_col = 0;
    w.cur_row = 0;
    place_cursor(w);
    show_title(w, title);
}

void win_close() {
    assert(ws.win_top >= 0);
    uint8_t mode = con_query().mode;
    Window& w = ws.win_stack[ws.win_top];
    Outer o = outer_of(w);
    const uint8_t* p = ws.win_save[ws.win_top];
    for (int c = o.left; c <= o.right; c++) {
        for (int r = o.top; r <= o.bottom; r++) {
            cell(c, r)[0] = *p++;
            cell(c, r)[1] = *p++;
        }
    }
    std::free(ws.win_save[ws.win_top]);
    ws.win_save[ws.win_top] = nullptr;
    ws.win_top--;
    // The slot of the closed window keeps its record, which is what win_reopen reads.
    if (ws.win_top >= 0) {
        Window& top = ws.win_stack[ws.win_top];
        con_set_attr(top.attr);
        place_cursor(top);
        return;
    }
    // The mode goes back first, because the saved cursor position belongs to the 40-column screen.
    if (ws.narrow_switched == 1) gather_narrow_screen(mode);
    con_gotoxy(ws.screen_cursor_x, ws.screen_cursor_y);
    con_set_attr(ws.screen_attr);
}

void win_reopen() {
    assert(ws.win_top + 1 < win_max);
    // A copy, because win_open fills this same slot and would otherwise copy the title onto
    // itself. A slot never used has width 0 and fails win_open's assertion.
    Window w = ws.win_stack[ws.win_top + 1];
    // An empty title is passed as null, which keeps the cursor at 0, 0.
    win_open(w.x, w.y, w.width, w.height, w.attr, w.frame, w.title[0] ? w.title : nullptr);
}

void win_clear() {
    Window& w = win_current();
    for (int c = w.x; c < w.x + w.width; c++) {
        for (int r = w.y; r < w.y + w.height; r++) {
            cell(c, r)[0] = ' ';
            cell(c, r)[1] = w.attr;
        }
    }
    win_gotoxy(0, 0);
}

void window_stack_reset() {
    // win_close sets a freed block's pointer to null, so no block is freed twice here. The screen
    // is not restored.
    for (uint8_t*& block : ws.win_save) {
        std::free(block);
        block = nullptr;
    }
    ws = WindowStack{};
}
