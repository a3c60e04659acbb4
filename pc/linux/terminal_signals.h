// The signals that end the process while the terminal device holds the
// terminal: each gives the terminal back before the process ends by it.
#pragma once

#include <cstddef>

// Puts in a handler for every signal whose default action ends the process
// (one ignored from the start, as under nohup, stays ignored). The handler
// writes the exit sequence to out_fd, puts back the modes in_fd has now, and
// lets the process end by the same signal through the action found here.
// A write past the file size limit fails with EFBIG instead of ending the
// process. Done before curses starts, so that it leaves the signals to us.
void terminal_signals_install(int in_fd, int out_fd);

// Adds bytes to the exit sequence (empty at install); a string that no
// longer fits is left out.
void terminal_signals_add_exit(const char* bytes);

// Puts back the actions found by terminal_signals_install.
void terminal_signals_remove();

// The terminal has gone away: the process ends by SIGHUP, as it would have
// when the terminal closed.
[[noreturn]] void terminal_signals_hang_up();
