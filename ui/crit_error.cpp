// The critical-error handler runs inside a DOS call that some command made,
// so it opens its own window on top of whatever is open and closes it before
// it answers. It never ends the program and offers no Ignore: Retry repeats
// the operation, Abort makes it fail with error code 2, which the C library
// reports as "No such file or directory".
#include "ui/crit_error.h"

#include "pc/crit_hook.h"
#include "ui/console.h"
#include "ui/error_box.h"
#include "ui/window_stack.h"
#include "ui/window_text.h"

int crit_error_handler(uint16_t error_code, uint16_t device_word, void*) {
    win_open(10, 10, 60, 4, 0x4E, 1, nullptr);
    if (device_word & 0x8000)
        win_printf("Device error %i\n", error_code);
    else
        win_printf("Disk error %i on drive %c: \n", error_code, 'A' + (device_word & 0xFF));
    beep();
    win_puts("Retry or Abort (R/A) ?");
    int c;
    do {
        c = con_getch_key();
    } while (c != 'R' && c != 'r' && c != 'A' && c != 'a');
    win_close();
    if (c == 'R' || c == 'r') return 1;
    crit_hook_return_to_program(2);
    return 0;
}

void crit_error_install() { crit_hook_install(crit_error_handler); }
