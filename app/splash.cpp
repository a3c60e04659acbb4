// The splash window and the quit question: plain uses of the window library
// and the console's character read.
#include "app/splash.h"

#include "core/version.h"
#include "ui/console.h"
#include "ui/window_stack.h"
#include "ui/window_text.h"

void show_splash() {
    win_open(10, 6, 60, 13, 0x70, 1, nullptr);
    win_puts("\n                       T R E L V O X\n\n");
    win_puts("                       Sector Editor\n\n");
    win_puts("          A full-screen editor of absolute disk sectors\n\n");
    win_printf("                        Version %s\n\n", trelvox_version());
    win_puts("              Press F1 for help, ESC for menu\n\n");
    win_puts("                 Press any key to continue\n");
    con_getch_key();
    win_close();
}

int confirm_quit() {
    win_open(19, 11, 42, 3, 0x17, 1, nullptr);
    win_puts("\n  Are you sure you want to quit (Y/N) :");
    int c = con_getch_key();
    win_putc(c);
    win_close();
    return c == 'Y' || c == 'y';
}
