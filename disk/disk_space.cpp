// The disk-range dialog. Any key is taken as the drive, a letter upper-cased;
// the starting sector is set as soon as it is typed; a length is taken only
// when the edit buffer can hold it, so a refused length leaves the new drive
// and starting sector with the old length. Both numbers saturate, so an
// overlong sector lies past the end of every disk and an overlong length is
// refused like any other the buffer cannot hold.
#include "disk/disk_space.h"

#include "core/decimal.h"
#include "core/editor_state.h"
#include "ui/console.h"
#include "ui/error_box.h"
#include "ui/window_stack.h"
#include "ui/window_text.h"

#include <cstdint>

void ask_disk_space() {
    win_open(10, 10, 60, 5, 0x17, 1, " Enter disk space ");
    win_puts("  Enter drive (A-Z) :");
    int key = con_getch_key();
    if (key >= 'a' && key <= 'z') key -= 32;
    con_putch(key);
    ed.disk_drive = static_cast<int8_t>(key - 65);

    char line[16];
    win_puts("\n  Enter starting sector :");
    win_getline(15, line);
    ed.start_sector = decimal_long(line);

    win_puts("\n  Enter length (bytes) :");
    win_getline(15, line);
    const int32_t length = decimal_long(line);
    if (length < 0 || length > ed.buf_capacity)
        error_box("Not enough memory for that size");
    else
        ed.data_len = length;
    win_close();
}
