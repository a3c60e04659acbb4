// Byte editing. A stamp past the data is allowed but announced: the data
// grows to the stamped byte, and whatever the buffer held between the old end
// and that byte becomes data too, still drawn as filler until the page is
// drawn again. The typing mode reads raw character codes, so a grey key types
// its 0 and its scan code, and it never walks onto a page past the one that
// holds the last byte.
#include "core/byte_edit.h"

#include "core/editor_state.h"
#include "core/page_view.h"
#include "disk/error_box.h"
#include "ui/console.h"

#include <cstdint>

namespace {
int32_t page_position(int x, int y) { return int32_t{ed.cur_page} * ed.page_size + y * 80 + x; }

void place_cursor() { con_gotoxy(ed.cur_x + 1, ed.cur_y + 1); }

void step_back() {
    if (--ed.cur_x >= 0) return;
    ed.cur_x = 79;
    if (--ed.cur_y >= 0) return;
    ed.cur_y = static_cast<int16_t>(ed.page_rows - 1);
    if (--ed.cur_page >= 0) {
        draw_page();
        return;
    }
    // The cursor was on the first byte of the buffer: it stays there.
    ed.cur_page = ed.cur_y = ed.cur_x = 0;
}

void step_forward() {
    if (++ed.cur_x < 80) return;
    ed.cur_x = 0;
    if (++ed.cur_y < ed.page_rows) return;
    ed.cur_y = 0;
    ed.cur_page++;
    if (ed.cur_page > last_page()) {
        // Past the page of the last byte: back onto its last cell.
        ed.cur_page = static_cast<int16_t>(last_page());
        ed.cur_x = 79;
        ed.cur_y = static_cast<int16_t>(ed.page_rows - 1);
        return;
    }
    draw_page();
}
} // namespace

void stamp_byte(int x, int y, int byte) {
    int32_t position = page_position(x, y);
    bool in_buffer = position < ed.buf_capacity;
    if (position >= ed.data_len) {
        error_box("Cannot increase file size with TRELVOX");
        if (in_buffer) ed.data_len = position + 1;
    }
    // The page holding the last byte may run past the end of the buffer;
    // there is nothing to store in those cells.
    if (!in_buffer) return;
    show_byte(y * 80 + x, byte);
    ed.edit_buf[position] = static_cast<uint8_t>(byte);
}

void type_mode() {
    for (;;) {
        int c = con_getch();
        if (c == 13) return;
        if (c == 8) {
            step_back();
            place_cursor();
            stamp_byte(ed.cur_x, ed.cur_y, 32);
            continue;
        }
        bool in_buffer = page_position(ed.cur_x, ed.cur_y) < ed.buf_capacity;
        stamp_byte(ed.cur_x, ed.cur_y, c);
        if (in_buffer) step_forward();
        place_cursor();
    }
}
