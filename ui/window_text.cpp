// Window text output and line input, always in the top window. Characters
// take the console's current text attribute, which the window stack keeps
// equal to the top window's colour.
#include "ui/window_text.h"

#include "ui/console.h"
#include "ui/window.h"

#include <cstdarg>
#include <cstdio>

namespace {
void place_cursor(const Window& w) { con_gotoxy(w.x + w.cur_col + 1, w.y + w.cur_row + 1); }

HugePtr cell_at(int col, int row) {
    int index = row * 80 + col;
    if (index < 0 || index >= 2000) return nullptr;
    return screen_cells + index * 2;
}

// Backspace's step: one cell back, to the end of the row above from column
// 0, and no further than the top-left cell.
void step_back(Window& w) {
    win_gotoxy(static_cast<int16_t>(w.cur_col - 1), w.cur_row);
    if (w.cur_col == -1) {
        w.cur_col = static_cast<int16_t>(w.width - 1);
        w.cur_row--;
        if (w.cur_row == -1) {
            w.cur_col = 0;
            w.cur_row = 0;
        }
    }
}
} // namespace

void win_newline() {
    Window& w = win_current();
    w.cur_row++;
    if (w.cur_row == w.height) {
        w.cur_row--;
        // In a window one row high the rectangle is empty and nothing moves.
        con_move_rect(w.x + 1, w.y + 2, w.x + w.width, w.y + w.height, w.x + 1, w.y + 1);
        for (int c = w.x; c < w.x + w.width; c++) cell_at(c, w.y + w.height - 1)[0] = ' ';
    }
}

void win_rawputc(int c, uint8_t attribute) {
    Window& w = win_current();
    if (HugePtr p = cell_at(w.x + w.cur_col, w.y + w.cur_row)) {
        p[0] = static_cast<uint8_t>(c);
        p[1] = attribute;
    }
    w.cur_col++;
    if (w.cur_col == w.width) {
        w.cur_col = 0;
        win_newline();
    }
    place_cursor(w);
}

void win_putc(int c) {
    uint8_t attr = con_query().attr;
    Window& w = win_current();
    if (c == 10) {
        w.cur_col = 0;
    } else if (c == 13) {
        win_newline();
    } else {
        win_rawputc(c, attr);
    }
    place_cursor(w);
}

void win_gotoxy(int16_t col, int16_t row) {
    Window& w = win_current();
    w.cur_col = col;
    w.cur_row = row;
    place_cursor(w);
}

void win_puts(const char* text) {
    for (const char* p = text; *p != '\0'; p++) {
        if (*p == 10) win_putc(13);
        win_putc(static_cast<uint8_t>(*p));
    }
    // A progress line written during long work reaches the screen now and then.
    con_progress();
}

void win_printf(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    win_puts(buffer);
}

void win_getline(int16_t maxlen, char* buffer) {
    int n = 0;
    for (;;) {
        int c = con_getch();
        if (c == 13) {
            buffer[n] = '\0';
            return;
        }
        if (c == 8) {
            if (n == 0) continue;
            n--;
            Window& w = win_current();
            step_back(w);
            win_putc(32);
            step_back(w);
            place_cursor(w);
            continue;
        }
        if (n >= maxlen || c == 10) continue;
        win_putc(c);
        buffer[n++] = static_cast<char>(c);
    }
}

void win_putline(const char* text, int16_t row) {
    Window& w = win_current();
    int i = 0;
    for (; text[i] != '\0'; i++)
        if (HugePtr p = cell_at(w.x + i, w.y + row)) p[0] = static_cast<uint8_t>(text[i]);
    for (; i < 60; i++)
        if (HugePtr p = cell_at(w.x + i, w.y + row)) p[0] = ' ';
}
