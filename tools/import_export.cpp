// Importing and exporting bytes. Each command is one dialog: the data
// position, the file browser, a byte count, then the bytes move through the
// file's buffered stream with a percentage that is written only when it
// changes. Neither touches data_len: bytes read past it stay outside the
// data, and bytes written past it are taken as the buffer holds them. A
// transfer that would run off the end of the buffer is refused before any
// file is opened, and so is an export to a name that is no DOS file name.
#include "tools/import_export.h"

#include "core/decimal.h"
#include "core/editor_state.h"
#include "core/page_view.h"
#include "pc/dos_file.h"
#include "pc/far_file.h"
#include "pc/path_split.h"
#include "tools/file_browser.h"
#include "ui/console.h"
#include "ui/error_box.h"
#include "ui/window_stack.h"
#include "ui/window_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// What both commands ask before any byte moves.
struct Request {
    int32_t pos;
    char name[path_max + 1];
    int32_t count;
};

int32_t ask_count() {
    char text[16];
    win_getline(15, text);
    return decimal_value(text);
}

bool fits_in_buffer(const Request& r) {
    if (r.count <= 0) return true;
    return int64_t{r.pos} + r.count - 1 < ed.buf_capacity;
}

// Where the two dialogs differ before the transfer.
struct Dialog {
    int16_t height;
    const char* title;
    const char* prompt;
    const char* browser_title;
    const char* count_prompt;
};

const Dialog read_dialog = {5, " Read bit ", "  Enter file to read from\n  :",
                            " Enter file to read from ", "\n  Enter length of file to load\n  :"};
// The count prompt goes on after the echoed name, on its row.
const Dialog write_dialog = {7, " Write bit ", "  Enter file to write to\n  :",
                             " Enter file to write to ", "  Enter number of bytes to write\n  :"};

// The first window, the file browser and the count. False when the command
// ends here: a count of 0 ends it at once, one the buffer cannot hold is
// refused. The first window stays open otherwise.
bool ask_request(const Dialog& d, Request& r) {
    r = Request{data_position(), "BIN_FILE", 0};
    win_open(1, 1, 70, d.height, 0x17, 1, d.title);
    win_printf("  Current data position = %li\n", static_cast<long>(r.pos));
    win_puts(d.prompt);
    choose_file(d.browser_title, r.name);
    win_puts(r.name);
    win_puts(d.count_prompt);
    r.count = ask_count();
    if (r.count != 0 && !fits_in_buffer(r)) {
        error_box("Not enough memory for that size");
        r.count = 0;
    }
    if (r.count == 0) win_close();
    return r.count != 0;
}

// The percentage, written when it changes, one blank after the label on the
// row where the label ended: a long name wraps over one row or two, and
// pushes the label down with it.
struct Progress {
    int16_t last = 1;
    int16_t col, row;
    explicit Progress(int16_t column) : col(column), row(ws.win_stack[ws.win_top].cur_row) {}
    void show(int32_t i, int32_t count) {
        auto pct = static_cast<int16_t>(int64_t{i} * 100 / count);
        if (pct == last) return;
        last = pct;
        win_gotoxy(col, row);
        win_printf("%3i%%", pct);
        // At most 101 values: each is on the screen before the next bytes move.
        con_show();
    }
};

// The first position after i that shows another percentage (count at the
// most). The percentage only changes there, so the bytes up to it move as one
// block; the stream still does the blocking into buffers.
int32_t next_change(int32_t i, int32_t count) {
    int64_t next = (int64_t{i} * 100 / count + 1) * count;
    int64_t j = (next + 99) / 100;
    return static_cast<int32_t>(j < count ? j : count);
}

} // namespace

void read_bit() {
    Request r;
    if (!ask_request(read_dialog, r)) return;
    win_open(20, 9, 40, 7, 0x47, 1, " Loading file ");
    win_printf("  Filename: %s\n", r.name);
    win_puts("  Loaded:");
    con_show();
    DosFile* f = dos_fopen(r.name, "rb");
    if (f == nullptr) {
        error_box(std::strerror(errno));
        win_close();
        win_close();
        return;
    }
    Progress progress(10);
    for (int32_t i = 0; i < r.count;) {
        progress.show(i, r.count);
        int32_t end = next_change(i, r.count);
        auto n = static_cast<size_t>(end - i);
        HugePtr to = ed.edit_buf + r.pos + i;
        // Past the end of the file, or after a read that failed, every byte
        // read gives -1: the byte stored is 0xFF.
        size_t got = far_fread(to, n, f);
        if (got < n) far_set(to + static_cast<int32_t>(got), 0xFF, static_cast<int32_t>(n - got));
        i = end;
    }
    win_close();
    dos_fclose(f);
    win_close();
    draw_page();
}

void write_bit() {
    Request r;
    if (!ask_request(write_dialog, r)) return;
    // A name no DOS directory could hold is refused as DOS refuses it, rather
    // than made on the host where the browser never lists it.
    DosFile* f = nullptr;
    if (path_name_fits_83(r.name)) {
        f = dos_fopen(r.name, "wb");
    } else {
        errno = EINVAL;
    }
    if (f == nullptr) {
        error_box(std::strerror(errno));
        win_close();
        return;
    }
    win_open(20, 9, 40, 5, 0x47, 1, " Saving file ");
    win_printf("  Filename: %s\n", r.name);
    win_puts("  Saved:");
    // Whole on the screen before any byte moves; with a negative count the
    // close of the emptied file is all that follows.
    con_show();
    Progress progress(9);
    int error = 0;
    for (int32_t i = 0; i < r.count;) {
        progress.show(i, r.count);
        int32_t end = next_change(i, r.count);
        auto n = static_cast<size_t>(end - i);
        // A full disk shows at the write that fills the stream's buffer, or
        // at the close; the first failure ends the transfer.
        if (far_fwrite(ed.edit_buf + r.pos + i, n, f) < n) {
            error = errno;
            break;
        }
        i = end;
    }
    if (dos_fclose(f) != 0 && error == 0) error = errno;
    if (error != 0) error_box(std::strerror(error));
    win_close();
    win_close();
}
