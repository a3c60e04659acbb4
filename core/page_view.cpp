// The page view writes the cells of the current page straight into the
// screen's cell array, with no console output calls: the page is the bottom
// layer of the screen and the windows are drawn over it. Positions past the
// data show a green minus sign, the filler; bytes 0 and 255, which a PC
// screen would show as blanks, get a square and a bullet of their own colour.
#include "core/page_view.h"

#include "core/editor_state.h"
#include "pc/far_memory.h"
#include "ui/console.h"

namespace {
// A page is at most the whole 80 x 25 screen.
constexpr int32_t max_page_size = 80 * 25;
} // namespace

void show_byte(int cell, int byte) {
    int32_t position = int32_t{ed.cur_page} * ed.page_size + cell;
    uint8_t ch, attr;
    if (position >= ed.data_len) {
        ch = 45;
        attr = 0x02;
    } else if (byte == 0) {
        ch = 254;
        attr = 0x01;
    } else if (byte == 255) {
        ch = 7;
        attr = 0x04;
    } else {
        ch = static_cast<uint8_t>(byte);
        attr = 0x07;
    }
    screen_cells[2 * cell] = ch;
    screen_cells[2 * cell + 1] = attr;
}

void draw_page() {
    int32_t base = int32_t{ed.cur_page} * ed.page_size;
    // The page's bytes come in one block copy, which far memory that is not
    // addressed directly makes in one move; the buffer is read only below
    // data_len, which never exceeds the buffer.
    uint8_t bytes[max_page_size];
    int32_t held = ed.data_len - base;
    if (held > ed.page_size) held = ed.page_size;
    if (held > max_page_size) held = max_page_size;
    if (held > 0) far_copy(bytes, ed.edit_buf + base, held);
    for (int i = 0; i < ed.page_size; i++) show_byte(i, i < held ? bytes[i] : 0);
}

void goto_last_byte() {
    // An empty buffer has no last byte: End leaves everything where it is.
    if (ed.data_len <= 0) return;
    int32_t last = ed.data_len - 1;
    ed.cur_x = static_cast<int16_t>(last % 80);
    ed.cur_y = static_cast<int16_t>((last / 80) % ed.page_rows);
    int32_t page = last / ed.page_size;
    if (page != ed.cur_page) {
        ed.cur_page = static_cast<int16_t>(page);
        draw_page();
    }
}
