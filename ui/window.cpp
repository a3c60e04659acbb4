// The window stack's record: the open windows, their save-under blocks and
// what the first window found on the screen.
#include "ui/window.h"

WindowStack ws;

Window& win_current() { return ws.win_stack[ws.win_top]; }
