// The file browser. A box of ten list rows on the left of a window, the
// details of the highlighted file on the right. The list, the highlight and
// the details go straight into the screen's cells, characters only, so a
// scroll rewrites ten names and a move touches fourteen attribute bytes; the
// frame and the labels are ordinary window text. The current name and the
// mask are cut at the window's edge, so a long one leaves the box whole. The
// search runs in the directory's own order and fills a table of 256 entries;
// a directory with more shows its first 256.
#include "tools/file_browser.h"

#include "core/getkey.h"
#include "pc/dos_find.h"
#include "pc/path_split.h"
#include "ui/console.h"
#include "ui/window_stack.h"
#include "ui/window_text.h"

#include <cstdio>
#include <cstring>

namespace {

const char top_edge[] = "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB";
const char side[] = "\xBA              \xBA";
const char bottom_edge[] = "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC";
// The current name and the mask stand from column 29 to the window's last
// column, 59: a longer text is cut there instead of wrapping onto the box.
constexpr int field_col = 29;
constexpr int field_width = 60 - field_col;

// Interior cell (col, row) of the top window in the screen's cell array.
HugePtr cell(int col, int row) {
    const Window& w = win_current();
    return screen_cells + ((w.y + row) * 80 + w.x + col) * 2;
}

// A number as the details show it: the digits from the left, the text's
// terminating zero in the next cell (an empty cell on the screen), blanks to
// the field's width.
void put_number(int col, int row, long value, int width) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%ld", value);
    char field[24];
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, digits, std::strlen(digits) + 1);
    for (int i = 0; i < width; i++) cell(col + i, row)[0] = static_cast<uint8_t>(field[i]);
}

// The name row (1) or the mask row (2) beside the box, characters only, the
// window cursor after the text as far as the window reaches.
void show_field(int16_t row, const char* text) {
    const int n = static_cast<int>(strnlen(text, field_width));
    for (int i = 0; i < field_width; i++) cell(field_col + i, row)[0] = static_cast<uint8_t>(i < n ? text[i] : ' ');
    win_gotoxy(static_cast<int16_t>(field_col + (n < field_width ? n : field_width - 1)), row);
}

void upper_case(char* s) {
    for (; *s != '\0'; s++)
        if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

void blank_details() {
    for (int row = 4; row <= 7; row++)
        for (int col = 30; col <= 40; col++) cell(col, row)[0] = ' ';
}

struct Browser {
    char* name = nullptr;
    char mask[path_max + 1] = {};
    FileEntry entries[dir_max_entries];
    int16_t count = 0; // entries filled: a full table counts as its 256
    int16_t top = 0, row = 0, prev_row = 0;
    bool take_name = true;

    void list() {
        int16_t n = list_dir(mask, entries);
        count = n < 0 ? int16_t{dir_max_entries} : n;
    }

    // Puts the view on the entry of the current name, when there is one.
    void place() {
        for (int16_t i = 0; i < count; i++) {
            if (std::strcmp(entries[i].name, name) != 0) continue;
            if (count <= 9) {
                top = 0;
                row = i;
            } else if (count - i <= 9) {
                top = static_cast<int16_t>(count - 10);
                row = static_cast<int16_t>(i - top);
            } else {
                top = i;
                row = 0;
            }
            return;
        }
    }

    void redraw() {
        show_file_info(prev_row, -1, entries);
        show_file_names(top, count, entries);
        show_file_info(prev_row, -1, entries);
    }

    void draw_frame() {
        win_printf("%s Currently : \n", top_edge);
        win_printf("%s Directory : \n", side);
        win_puts("\n                 File length:\n");
        win_puts("                 Attribute  :\n");
        win_puts("                 Time       :\n");
        win_puts("                 Date       :\n");
        win_gotoxy(0, 3);
        for (int i = 0; i < 9; i++) win_printf("%s\n", side);
        win_printf("%s F1 : New file\n", bottom_edge);
        win_puts("                 F2 : Change directory\n");
        show_field(1, name);
        show_field(2, mask);
        win_gotoxy(0, 14); // where the frame's text ends
    }

    void up() {
        take_name = false;
        if (--row == -1) {
            row = 0;
            if (top > 0) top--;
            redraw();
        }
    }

    void down() {
        take_name = false;
        row++;
        if (row >= count) {
            row--;
        } else if (row == 10) {
            row = 9;
            if (top < count - 10) top++;
            redraw();
        }
    }

    void new_name() {
        take_name = true;
        ask_filename(name);
        char base[path_name_size], ext[path_ext_size];
        fnsplit(name, nullptr, nullptr, base, ext);
        fnmerge(name, nullptr, nullptr, base, ext);
        show_field(1, name);
        place();
        redraw();
    }

    void new_mask() {
        win_open(20, 10, 40, 4, 0x20, 1, nullptr);
        win_puts("\n Enter new mask: ");
        win_getline(path_max, mask);
        win_close();
        upper_case(mask);
        char drive[path_drive_size], dir[path_dir_size], ext[path_ext_size];
        int flags = fnsplit(mask, drive, dir, nullptr, ext);
        fnmerge(mask, drive, dir, "*", (flags & EXTENSION) ? ext : ".*");
        show_field(2, mask);
        list();
        top = row = 0;
        place();
        for (int r = 2; r <= 11; r++)
            for (int c = 1; c <= 14; c++) cell(c, r)[0] = ' ';
        redraw();
    }

    // The name Enter gives: the mask's drive and directory, then the
    // highlighted file or the current name.
    void take() {
        char drive[path_drive_size], dir[path_dir_size], base[path_name_size], ext[path_ext_size];
        fnsplit(mask, drive, dir, nullptr, nullptr);
        // An empty list has no entry to take; the current name stands in.
        const char* from = take_name || count == 0 ? name : entries[top + row].name;
        fnsplit(from, nullptr, nullptr, base, ext);
        fnmerge(name, drive, dir, base, ext);
    }
};

int wait_for_key() {
    for (;;) {
        int key = getkey();
        if (key == K_UP || key == K_DOWN || key == K_ENTER || key == K_ESC || key == K_F1 || key == K_F2)
            return key;
    }
}

} // namespace

int16_t list_dir(const char* mask, FileEntry* entries) {
    FindBlock fb;
    int16_t n = 0;
    for (int found = find_first(mask, &fb, 0); found == 0; found = find_next(&fb)) {
        FileEntry& e = entries[n];
        std::memset(e.name, ' ', 12);
        e.name[12] = '\0';
        std::memcpy(e.name, fb.name, strnlen(fb.name, 12));
        e.name[strnlen(fb.name, 12)] = '\0';
        e.attributes = fb.attrib;
        e.time = fb.time;
        e.date = fb.date;
        e.size = fb.size;
        if (++n == dir_max_entries) return -1;
    }
    return n;
}

void show_file_names(int16_t top, int16_t count, const FileEntry* entries) {
    int rows = count < 10 ? count : 10;
    for (int r = 0; r < rows; r++)
        for (int i = 0; i < 13; i++) cell(2 + i, r + 2)[0] = static_cast<uint8_t>(entries[top + r].name[i]);
}

void show_file_info(int16_t row, int16_t index, const FileEntry* entries) {
    for (int c = 1; c <= 14; c++) {
        HugePtr a = cell(c, row + 2) + 1;
        *a = static_cast<uint8_t>(*a << 4 | *a >> 4);
    }
    if (index == -1) return;
    const FileEntry& e = entries[index];
    put_number(30, 4, e.size, 10);

    static const char letters[] = "RHSLDA";
    for (int bit = 0; bit < 6; bit++)
        cell(30 + bit, 5)[0] = static_cast<uint8_t>((e.attributes >> bit & 1) ? letters[bit] : ' ');

    put_number(30, 6, e.time >> 11, 3);
    put_number(33, 6, e.time >> 5 & 0x3F, 3);
    put_number(36, 6, (e.time & 0x1F) * 2, 3);
    cell(32, 6)[0] = ':';
    cell(35, 6)[0] = ':';

    put_number(30, 7, e.date & 0x1F, 3);
    put_number(33, 7, e.date >> 5 & 0x0F, 3);
    put_number(36, 7, 1980 + (e.date >> 9), 5);
    cell(32, 7)[0] = '/';
    cell(35, 7)[0] = '/';
}

void ask_filename(char* name) {
    win_open(10, 10, 60, 5, 0x17, 1, nullptr);
    win_puts("\n  Enter new filename (80 characters maximum)\n  :");
    win_getline(path_max, name);
    win_close();
    upper_case(name);
}

char* choose_file(const char* title, char* name) {
    Browser b;
    b.name = name;
    char drive[path_drive_size], dir[path_dir_size], base[path_name_size], ext[path_ext_size];
    fnsplit(name, drive, dir, base, ext);
    fnmerge(b.mask, drive, dir, "*", ".*");
    fnmerge(name, nullptr, nullptr, base, ext);

    win_open(10, 5, 60, 15, 0x17, 1, title);
    b.draw_frame();
    b.list();
    b.place();
    b.prev_row = b.row;
    show_file_names(b.top, b.count, b.entries);

    for (;;) {
        if (b.count > 0) {
            show_file_info(b.row, static_cast<int16_t>(b.top + b.row), b.entries);
        } else {
            show_file_info(b.row, -1, b.entries);
            blank_details();
        }
        int key = wait_for_key();
        if (key == K_ESC) {
            win_close();
            return name;
        }
        if (key == K_UP) b.up();
        if (key == K_DOWN) b.down();
        if (key == K_F1) b.new_name();
        if (key == K_F2) b.new_mask();
        show_file_info(b.prev_row, -1, b.entries);
        b.prev_row = b.row;
        if (key == K_ENTER) break;
    }
    b.take();
    win_close();
    return name;
}
