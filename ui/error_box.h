// The error box: the program's one error window, with a beep.
#pragma once

// "\n  TRELVOX error:\n  <message>", a 50 Hz beep of half a second, any key closes it.
void error_box(const char* message);

// The speaker's beep of the error windows.
void beep();
