// The string search: a plain forward scan from the byte under the cursor to
// the end of the data, with no wrap to the start. A match may begin on the
// last bytes of the data and run on into the buffer beyond them, but never
// past the end of the buffer. Case matters. A grey key typed into the entry
// gives a 0 and its scan code; a 0 ends the string, except as its first
// character, so such a key can only start a string.
//
// Candidates are found with memchr on the first character, and each is
// confirmed with one comparison of the rest, so a scan that finds nothing
// runs at the speed of memory.
#include "core/string_search.h"

#include "core/editor_state.h"
#include "core/page_view.h"
#include "disk/error_box.h"
#include "ui/window_stack.h"
#include "ui/window_text.h"

#include <cstdint>
#include <cstring>

namespace {
// Where the pattern of length len first occurs at a start from `from` up to
// the end of the data, or -1.
int32_t scan(const uint8_t* pattern, int32_t len, int32_t from) {
    const uint8_t* buf = ed.edit_buf;
    const uint8_t first = pattern[0];
    int32_t i = from;
    while (i < ed.data_len) {
        // A run of candidates is walked byte by byte; memchr jumps over the rest.
        if (buf[i] != first) {
            const void* hit = std::memchr(buf + i, first, static_cast<size_t>(ed.data_len - i));
            if (hit == nullptr) return -1;
            i = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - buf);
        }
        // A candidate that would need a byte past the buffer fails.
        if (len <= ed.buf_capacity - i &&
            (len == 1 || (buf[i + 1] == pattern[1] &&
                          std::memcmp(buf + i + 2, pattern + 2, static_cast<size_t>(len - 2)) == 0)))
            return i;
        i++;
    }
    return -1;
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
