// Holding back what would end the program in the middle of work that must
// not stop half-way: the save of a disk range, with its sync.
#pragma once

// From here on, a request from outside to end or to stop the program (a
// termination signal, a hang-up of the terminal, an interrupt, a stop of the
// job) waits until the matching signals_release; a fault of the program
// itself is not held. Pairs nest. On DOS nothing is held (nothing ends a
// program between two disk calls).
void signals_hold();

// Lets the held requests through: one that came meanwhile ends or stops the
// program now, as it would have when it came (the terminal given back first).
void signals_release();
