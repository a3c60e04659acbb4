// Steps that the whole-program tests of both platforms take the same way,
// over any screen driver.
#pragma once
#include "testing/screen_driver.h"

// From the page: h, H, and help screen 2 shows the first lines of the
// shipped help text, as the program's own reading of the file gives them,
// and no error; Esc closes both windows again.
void expect_help_screen_2(ScreenDriver& screen);
