// The console services over the device of pc/. The cells are the screen's
// memory of pc/; the device is told to show them before the program waits
// for a key or a pause, so the user always sees what the program has drawn.
#include "ui/console.h"

#include "pc/console_device.h"
#include "pc/far_memory.h"

// Keeps the text screen as cells in memory and passes them to the device on demand. Drawing,
// clearing and rectangle copies change only screen_cells and the shared console state; con_show
// hands both over, and con_read_key and con_delay call it before they wait. Key reads are layered:
// con_getch splits the key from con_read_key into one or two codes, and con_getch_key drops the
// second.
Console console;

namespace {
constexpr unsigned progress_interval_ms = 40;

int rows() { return 25; }

bool in_screen(int col, int row) {
    return col >= 1 && col <= con_columns(console.mode) && row >= 1 && row <= rows();
}

bool rect_ok(int left, int top, int right, int bottom) {
    // With left <= right and top <= bottom, checking two opposite corners is enough to keep the
    // whole rectangle on the screen.
    return left <= right && top <= bottom && in_screen(left, top) && in_screen(right, bottom);
}

HugePtr cell(int col, int row) {
    // Two bytes a cell, character then attribute. Column 5, row 2 is at byte (80 + 4) * 2 = 168
    // with 80 columns, but at 88 with 40.
    return screen_cells + ((row - 1) * con_columns(console.mode) + (col - 1)) * 2;
}

void blank_screen(uint8_t attr) {
    for (int i = 0; i < 2000; i++) {
        screen_cells[2 * i] = ' ';
        screen_cells[2 * i + 1] = attr;
    }
}
} // namespace

int con_columns(uint8_t mode) { return mode < 2 ? 40 : 80; }

TextInfo con_query() { return {console.mode, console.attr, console.cursor_x, console.cursor_y}; }

void con_set_mode(uint8_t mode) {
    // The attribute for later writing stays as it was; the blanking uses 0x07 whatever
    // console.attr holds.
    console.mode = mode;
    blank_screen(0x07);
    console.cursor_x = 1;
    console.cursor_y = 1;
}

void con_set_attr(uint8_t attr) { console.attr = attr; }

void con_clear() {
    blank_screen(console.attr);
    console.cursor_x = 1;
    console.cursor_y = 1;
}

void con_gotoxy(int col, int row) {
    if (!in_screen(col, row)) return;
    console.cursor_x = static_cast<uint8_t>(col);
    console.cursor_y = static_cast<uint8_t>(row);
}

void con_save_rect(int left, int top, int right, int bottom, uint8_t* buf) {
    // A refused rectangle leaves buf unwritten. Otherwise buf needs width * height * 2 bytes:
    // columns 5 to 30, rows 5 to 15 take 26 * 11 * 2 = 572.
    if (!rect_ok(left, top, right, bottom)) return;
    int width = (right - left + 1) * 2;
    for (int r = top; r <= bottom; r++, buf += width) far_copy(buf, cell(left, r), width);
}

void con_restore_rect(int left, int top, int right, int bottom, const uint8_t* buf) {
    if (!rect_ok(left, top, right, bottom)) return;
    int width = (right - left + 1) * 2;
    for (int r = top; r <= bottom; r++, buf += width) far_copy(cell(left, r), buf, width);
}

bool con_move_rect(int left, int top, int right, int bottom, int dest_left, int dest_top) {
    if (!rect_ok(left, top, right, bottom)) return false;
    int dest_right = dest_left + right - left, dest_bottom = dest_top + bottom - top;
    if (!rect_ok(dest_left, dest_top, dest_right, dest_bottom)) return false;
    int width = (right - left + 1) * 2;
    // Moving up copies from the top row down, moving down from the bottom up.
    if (dest_top <= top) {
        // Rows 5 to 15 going to row 4: row 5 is copied to 4 before row 6 overwrites it. With
        // dest_top equal to top, a row may overlap itself, which is left to far_copy.
        for (int r = 0; r <= bottom - top; r++)
            far_copy(cell(dest_left, dest_top + r), cell(left, top + r), width);
    } else {
        // Rows 5 to 15 going to row 6: row 15 leaves first, so no source row is overwritten before
        // it is read.
        for (int r = bottom - top; r >= 0; r--)
            far_copy(cell(dest_left, dest_top + r), cell(left, top + r), width);
    }
    return true;
}

void con_show() {
    ConsoleDevice* dev = console_device();
    if (dev == nullptr) return;
    dev->show(screen_cells, con_columns(console.mode), console.cursor_x - 1, console.cursor_y - 1);
    console.last_show_ms = dev->now_ms();
}

void con_progress() {
    ConsoleDevice* dev = console_device();
    if (dev == nullptr) return;
    // Any con_show restarts the interval, since it sets last_show_ms.
    if (dev->now_ms() - console.last_show_ms >= progress_interval_ms) con_show();
}

uint16_t con_read_key() {
    con_show();
    KeyStroke k = console_device()->read_key();
    return static_cast<uint16_t>(k.scan << 8 | k.ch);
}

int con_getch() {
    if (console.pending_scan >= 0) {
        int scan = console.pending_scan;
        console.pending_scan = -1;
        return scan;
    }
    uint16_t key = con_read_key();
    int ch = key & 0xFF;
    // Up, with scan code 0x48 and no character, arrives as 0x4800: this call gives 0 and the next
    // 0x48.
    if (ch == 0) console.pending_scan = key >> 8;
    return ch;
}

int con_getch_key() {
    int c = con_getch();
    // After a fresh key gave 0, this call takes pending_scan and does not wait.
    if (c == 0) con_getch();
    return c;
}

void con_putch(int c) {
    HugePtr p = cell(console.cursor_x, console.cursor_y);
    p[0] = static_cast<uint8_t>(c);
    p[1] = console.attr;
    // No scrolling: after column 80 of row 25 the cursor returns to column 1 of row 25.
    if (++console.cursor_x > con_columns(console.mode)) {
        console.cursor_x = 1;
        if (console.cursor_y < rows()) console.cursor_y++;
    }
}

void con_tone(unsigned hz) {
    // Returns without touching the device, so a tone already started is not stopped here.
    if (hz < 19) return;
    if (ConsoleDevice* dev = console_device()) dev->tone(hz);
}

void con_tone_off() {
    if (ConsoleDevice* dev = console_device()) dev->tone_off();
}

void con_delay(unsigned ms) {
    ConsoleDevice* dev = console_device();
    if (dev == nullptr) return;
    con_show();
    dev->delay(ms);
}

void console_reset() {
    console = Console{};
    blank_screen(0x07);
}
