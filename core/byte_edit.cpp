// Byte editing. The data never grows: a stamp at or past its end is refused
// with a message and changes nothing, since the bytes between the old end
// and the stamp were never loaded and a save would write them over the disk.
// The typing mode reads raw character codes, so a grey key types its 0 and
// its scan code; its cursor never steps from the data onto a position past
// it, so on the last byte every further key overwrites that byte.
#include "core/byte_edit.h"

#include "core/editor_state.h"
#include "core/page_view.h"
#include "ui/console.h"
#include "ui/error_box.h"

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

// After a byte stored at the cursor: on to the next byte, unless that lies
// past the data.
void step_forward() {
    if (page_position(ed.cur_x, ed.cur_y) + 1 >= ed.data_len) return;
    if (++ed.cur_x < 80) return;
    ed.cur_x = 0;
    if (++ed.cur_y < ed.page_rows) return;
    ed.cur_y = 0;
    ed.cur_page++;
    draw_page();
}
} // namespace

void stamp_byte(int x, int y, int byte) {
    // The data ends inside the buffer, so a refused position also covers the
    // cells of the last page that run past the end of the buffer.
    if (page_position(x, y) >= ed.data_len) {
        error_box("Cannot increase file size with TRELVOX");
        return;
    }
    show_byte(y * 80 + x, byte);
    ed.edit_buf[page_position(x, y)] = static_cast<uint8_t>(byte);
}

void type_mode() {
    for (;;) {
        int c = con_getch();
        if (c == 13) return;
        if (c == 8) {
            // Back toward the data even when the blank is refused.
            step_back();
            place_cursor();
            stamp_byte(ed.cur_x, ed.cur_y, 32);
            continue;
        }
        // Past the data the key is refused and the cursor stays; the key
        // that closes the message is not typed.
        bool stored = page_position(ed.cur_x, ed.cur_y) < ed.data_len;
        stamp_byte(ed.cur_x, ed.cur_y, c);
        if (stored) step_forward();
        place_cursor();
    }
}
