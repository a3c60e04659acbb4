// The help command. Screen 1 is a status window: where the cursor stands,
// the current symbol and the byte under the cursor, the range loaded. Screen
// 2 is a viewer over the help text file, 18 lines at a time, with ten
// bookmarks on the digit keys and PgUp and PgDn stepping through them. The
// text is read afresh at every call: from tvhelp.txt in the current directory
// when there is one, else from the copy beside the program, else from the
// one installed with it.
#include "tools/help_screens.h"

#include "core/editor_state.h"
#include "core/getkey.h"
#include "core/version.h"
#include "pc/dos_file.h"
#include "pc/program_path.h"
#include "ui/console.h"
#include "ui/error_box.h"
#include "ui/window_stack.h"
#include "ui/window_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const char* help_dir = nullptr;

long clamp(long v, long lo, long hi) { return v < lo ? lo : v > hi ? hi : v; }

// "%i", with 0 for a number that is not there.
long read_int(DosFile* f) {
    long v = 0;
    return dos_fscanf_int(f, &v) == 1 ? v : 0;
}

// One glyph cell of the status window, straight into the screen.
void put_glyph(int col, int row, uint8_t ch, int attr) {
    HugePtr cell = screen_cells + (row * 80 + col) * 2;
    cell[0] = ch;
    if (attr >= 0) cell[1] = static_cast<uint8_t>(attr);
}

// Byte 0 and byte 255 both show as the small square, told apart by colour
// against the window's blue: black for 0, red for 255.
void put_value_glyph(int col, int row, uint8_t value) {
    if (value == 0) put_glyph(col, row, 254, 0x10);
    else if (value == 255) put_glyph(col, row, 254, 0x14);
    else put_glyph(col, row, value, -1);
}

// The help text of the current directory, else the program's own: a copy
// beside the program (where a build leaves it), else the installed one. A
// tvhelp.txt that is there but cannot be read is reported, not passed over.
DosFile* open_help_file() {
    DosFile* f = dos_fopen("tvhelp.txt", "rt");
    if (f != nullptr) return f;
    int first_error = errno;
    if (first_error != ENOENT) return nullptr;
    const char* dirs[2] = {help_dir, nullptr};
    if (help_dir == nullptr) {
        dirs[0] = program_directory();
        dirs[1] = trelvox_help_dir();
    }
    for (const char* dir : dirs) {
        if (dir == nullptr || dir[0] == '\0') continue;
        char name[320];
        std::snprintf(name, sizeof name, "%s/tvhelp.txt", dir);
        f = dos_fopen(name, "rt");
        if (f != nullptr) return f;
    }
    errno = first_error;
    return nullptr;
}

void show_page(const HelpText& text, int16_t first_line) {
    win_gotoxy(0, 0);
    for (int16_t r = 0; r < help_rows; r++) {
        int line = first_line + r;
        win_putline(line < text.lines_read ? text.lines[line] : "", r);
    }
}

void help_viewer(const HelpText& text) {
    win_open(10, 3, 61, 19, 0x17, 1, " TRELVOX Help screen 2 ");
    int16_t first_line = 0;
    int16_t cur_bookmark = 0;
    show_page(text, first_line);
    for (;;) {
        int key = getkey();
        if (key == K_ESC) break;
        if (key == K_UP && first_line > 0) {
            first_line--;
        } else if (key == K_DOWN && first_line < text.line_count - help_rows) {
            first_line++;
        } else if (key == K_PGUP && cur_bookmark > 0) {
            first_line = text.bookmarks[--cur_bookmark];
        } else if (key == K_PGDN && cur_bookmark < 9) {
            first_line = text.bookmarks[++cur_bookmark];
        } else if (key >= '0' && key <= '9') {
            cur_bookmark = static_cast<int16_t>(key - '0');
            first_line = text.bookmarks[cur_bookmark];
        } else {
            continue;
        }
        show_page(text, first_line);
    }
    win_close();
}

} // namespace

void help_dir_set(const char* dir) { help_dir = dir; }

void read_help(DosFile* f, HelpText& text) {
    text = HelpText{};
    long count = clamp(read_int(f), help_rows, help_max_lines);
    long marks[10];
    for (long& m : marks) m = read_int(f);

    // Line 0 is what follows the last bookmark on its line.
    int16_t n = 0;
    while (n < count) {
        char piece[help_width + 2];
        if (dos_fgets(piece, sizeof piece, f) == nullptr) break;
        size_t len = std::strlen(piece);
        if (len > 0 && piece[len - 1] == '\n') {
            piece[--len] = '\0';
        } else if (len == sizeof piece - 1) {
            // A line too long for the table: the rest of it is dropped, so
            // the lines after it keep the numbers the bookmarks give them.
            int c;
            do c = dos_fgetc(f);
            while (c != EOF && c != '\n');
        }
        if (len > static_cast<size_t>(help_width)) piece[help_width] = '\0';
        std::strcpy(text.lines[n++], piece);
    }
    text.lines_read = n;
    // The viewer scrolls over the lines that were there; a file shorter than
    // one screen shows blank rows below its end.
    text.line_count = static_cast<int16_t>(clamp(n < count ? n : count, help_rows, help_max_lines));
    for (int b = 0; b < 10; b++)
        text.bookmarks[b] = static_cast<int16_t>(clamp(marks[b], 0, text.line_count - help_rows));
}

void show_help() {
    int32_t pos = data_position();
    int under = pos >= 0 && pos < ed.data_len ? ed.edit_buf[pos] : 0;

    win_open(25, 5, 35, 14, 0x17, 1, " TRELVOX Help screen ");
    win_printf("  Current page   : %i\n", ed.cur_page);
    win_printf("  X position     : %i\n", ed.cur_x);
    win_printf("  Y position     : %i\n", ed.cur_y);
    win_printf("  Data position  : %li\n", static_cast<long>(pos));
    win_printf("  Current symbol :   (%2x)\n", ed.cur_symbol);
    put_value_glyph(44, 10, ed.cur_symbol);
    win_printf("  Under cursor   :   (%2x)\n", under);
    if (pos >= ed.data_len) put_glyph(44, 11, '-', 0x12);
    else put_value_glyph(44, 11, static_cast<uint8_t>(under));
    win_printf("  Total length   : %li\n", static_cast<long>(ed.data_len));
    // The drive's letter goes into its cell as it is: a drive key that was no
    // letter leaves any byte there, a 0 or a line end among them, which the
    // formatter would take for the end of the text or a line break.
    win_puts("  Drive          : ");
    win_rawputc(static_cast<uint8_t>('A' + ed.disk_drive), con_query().attr);
    win_puts("\n");
    win_printf("  Starting sector: %li\n", static_cast<long>(ed.start_sector));
    win_puts("\n  Press H for more help\n");

    int key = getkey();
    if (key != 'H' && key != 'h') {
        win_close();
        return;
    }
    DosFile* f = open_help_file();
    if (f == nullptr) {
        error_box(std::strerror(errno));
        win_close();
        return;
    }
    HelpText text;
    read_help(f, text);
    dos_fclose(f);
    help_viewer(text);
    win_close();
}
