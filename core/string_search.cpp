// The string search: a forward search from the byte under the cursor to
// the end of the data, with no wrap to the start. A match may begin on the
// last bytes of the data and run on into the buffer beyond them, but never
// past the end of the buffer. Case matters. A grey key typed into the entry
// gives a 0 and its scan code; a 0 ends the string, except as its first
// character, so such a key can only start a string.
#include "core/string_search.h"

#include "core/editor_state.h"
#include "core/page_view.h"
#include "ui/error_box.h"
#include "ui/window_stack.h"
#include "ui/window_text.h"

#include <algorithm>
#include <cstdint>

namespace {
// Where the pattern of length len first occurs at a start from `from` up to
// the end of the data, or -1. A match starts before data_len and may run on
// past it, so the bytes looked at end len - 1 bytes after the data, and
// never past the end of the buffer: a candidate that would need a byte there
// simply fails. The far memory search finds the same first match as a
// byte-by-byte scan, a whole window of the buffer at a time.
int32_t scan(const uint8_t* pattern, int32_t len, int32_t from) {
    if (from >= ed.data_len) return -1;
    int64_t end = std::min<int64_t>(int64_t{ed.data_len} - 1 + len, ed.buf_capacity);
    if (end - from < len) return -1;
    const int32_t hit = far_find(ed.edit_buf + from, static_cast<int32_t>(end - from), pattern, len);
    return hit < 0 ? -1 : from + hit;
}
} // namespace

void find_string() {
    char entry[81];
    win_open(10, 9, 60, 6, 0x17, 1, " Find string ");
    win_puts("  Enter string to find (80 characters maximum)\n  :");
    // Each character kept by the line input stands in one cell after the
    // prompt, so the distance the cursor moved counts them; that tells an
    // empty entry from one that starts with a grey key's 0.
    const Window& w = win_current();
    int start = w.cur_row * w.width + w.cur_col;
    win_getline(80, entry);
    int entered = w.cur_row * w.width + w.cur_col - start;
    win_close();
    if (entered <= 0) return;
    if (entered > 80) entered = 80;

    const uint8_t* pattern = reinterpret_cast<const uint8_t*>(entry);
    int32_t len = 1;
    while (len < entered && pattern[len] != 0) len++;

    int32_t at = scan(pattern, len, data_position());
    if (at < 0) {
        error_box("String not found");
        return;
    }
    int32_t k = at + len;
    ed.cur_page = static_cast<int16_t>(k / ed.page_size);
    ed.cur_y = static_cast<int16_t>((k % ed.page_size) / 80);
    ed.cur_x = static_cast<int16_t>(k % 80);
    draw_page();
}
