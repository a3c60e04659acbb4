// The command loop. Each row of the table tests its key and its own
// condition only, so one key fires at most one row; the cursor and page keys
// never wrap, and any key the table does not know does nothing.
#include "app/command_loop.h"

#include "app/splash.h"
#include "core/byte_edit.h"
#include "core/editor_state.h"
#include "core/getkey.h"
#include "core/grid_chooser.h"
#include "core/page_view.h"
#include "core/string_search.h"
#include "disk/disk_space.h"
#include "disk/load_save.h"
#include "tools/help_screens.h"
#include "tools/import_export.h"
#include "ui/console.h"

bool dispatch_key(int key) {
    if (key == K_UP && ed.cur_y > 0) ed.cur_y--;
    if (key == K_LEFT && ed.cur_x > 0) ed.cur_x--;
    if (key == K_RIGHT && ed.cur_x < 79) ed.cur_x++;
    if (key == K_DOWN && ed.cur_y < 24) ed.cur_y++;
    if (key == K_PGDN && ed.cur_page < last_page()) {
        ed.cur_page++;
        draw_page();
    }
    if (key == K_HOME) {
        ed.cur_page = ed.cur_y = ed.cur_x = 0;
        draw_page();
    }
    if (key == K_PGUP && ed.cur_page > 0) {
        ed.cur_page--;
        draw_page();
    }
    if (key == K_END) goto_last_byte();
    if (key == ' ') stamp_byte(ed.cur_x, ed.cur_y, ed.cur_symbol);
    if (key == 's' || key == 'S') ed.cur_symbol = choose_symbol(" Symbol selection ");
    if (key == 'w' || key == 'W') save_sectors();
    if (key == 'q' && confirm_quit() == 1) return false;
    if (key == 'x' || key == 'X') type_mode();
    if (key == 'f' || key == 'F') find_string();
    if (key == 'l' || key == 'L') load_sectors();
    if (key == 'n' || key == 'N') ask_disk_space();
    if (key == K_F2) ed.cur_symbol = static_cast<uint8_t>(con_getch());
    if (key == 'h' || key == 'H') show_help();
    if (key == 'r' || key == 'R') read_bit();
    if (key == 'a' || key == 'A') write_bit();
    return true;
}

void command_loop() {
    for (;;) {
        con_gotoxy(ed.cur_x + 1, ed.cur_y + 1);
        if (!dispatch_key(getkey())) return;
    }
}
