// Start-up and shut-down. The order matters: the critical-error handler
// comes first, then the buffer (running out of memory must leave the screen
// as it was), then the snapshot of the screen that shut-down puts back.
#include "app/startup.h"

#include "app/command_loop.h"
#include "app/splash.h"
#include "core/decimal.h"
#include "core/editor_state.h"
#include "disk/load_save.h"
#include "pc/console_device.h"
#include "pc/far_memory.h"
#include "ui/console.h"
#include "ui/crit_error.h"
#include "ui/error_box.h"

#include <cstdio>

SavedScreen saved_screen;

namespace {
int saved_columns() { return con_columns(saved_screen.mode); }

// The range named on the command line: a drive letter, a starting sector and
// a length in bytes. The numbers saturate rather than wrap, so an overlong
// one cannot turn into a sector nobody typed. A length the buffer cannot hold
// is refused here as the disk-range dialog refuses it, so nothing is ever
// read past the buffer.
void take_command_line_range(char** argv) {
    char letter = argv[1][0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    ed.disk_drive = static_cast<int8_t>(letter - 'A');
    ed.start_sector = decimal_long(argv[2]);
    const int32_t length = decimal_long(argv[3]);
    if (length < 0 || length > ed.buf_capacity) {
        ed.data_len = 0;
        error_box("Not enough memory for that size");
        return;
    }
    ed.data_len = length;
    load_sectors();
}
} // namespace

bool start_up(int argc, char** argv, ConsoleDevice* (*open_device)()) {
    crit_error_install();

    ed.buf_capacity = far_free_size();
    ed.edit_buf = far_alloc(ed.buf_capacity);
    if (ed.edit_buf == nullptr) {
        ed.buf_capacity = 0;
        std::fputs("Out of memory", stderr);
        return false;
    }
    if (open_device != nullptr) console_device_set(open_device());

    TextInfo info = con_query();
    saved_screen.mode = info.mode;
    saved_screen.attr = info.attr;
    saved_screen.cursor_x = info.cursor_x;
    saved_screen.cursor_y = info.cursor_y;
    con_save_rect(1, 1, saved_columns(), 25, saved_screen.cells);

    // Silence the speaker; the zero pause is the pause service's first use.
    con_tone(0);
    con_delay(0);
    con_tone_off();

    con_set_attr(0x07);
    con_clear();

    if (argc >= 4) {
        take_command_line_range(argv);
    } else {
        ed.start_sector = 0;
        ed.disk_drive = 0;
        show_splash();
    }
    return true;
}

void shut_down() {
    far_free(ed.edit_buf);
    ed.edit_buf = nullptr;
    ed.buf_capacity = 0;
    con_set_mode(saved_screen.mode);
    con_set_attr(saved_screen.attr);
    con_clear();
    con_gotoxy(saved_screen.cursor_x, saved_screen.cursor_y);
    con_restore_rect(1, 1, saved_columns(), 25, saved_screen.cells);
    con_show();
}

int trelvox_run(int argc, char** argv, ConsoleDevice* (*open_device)()) {
    if (!start_up(argc, argv, open_device)) return 1;
    command_loop();
    shut_down();
    return 0;
}
