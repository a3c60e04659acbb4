// The error box. Every failure a command meets itself ends up here: a
// yellow-on-red window over whatever is open, a low beep, and a key to go on.
#include "ui/error_box.h"

#include "ui/console.h"
#include "ui/window_stack.h"
#include "ui/window_text.h"

void beep() {
    con_tone(50);
    con_delay(500);
    con_tone_off();
}

void error_box(const char* message) {
    win_open(20, 10, 40, 4, 0x4E, 1, nullptr);
    win_printf("\n  TRELVOX error:\n  %s", message);
    beep();
    con_getch_key();
    win_close();
}
