// Holding the requests to end the program, on DOS: there are none to hold.
// No other program runs to send one, and Ctrl+C and Ctrl+Break never end
// TRELVOX (its INT 23h handler returns at once), so a save always runs to
// its end.
#include "pc/signal_hold.h"

void signals_hold() {}

void signals_release() {}
