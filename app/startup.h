// Start-up, the command loop and shut-down of trelvox.
#pragma once
#include <cstdint>

class ConsoleDevice;

// What start-up takes from the screen and shut-down puts back.
struct SavedScreen {
    uint8_t mode;
    uint8_t attr;
    uint8_t cursor_x, cursor_y; // 1-based
    uint8_t cells[4000];        // 25 rows of 80, or of 40 in a 40-column mode
};
extern SavedScreen saved_screen;

// Start-up: the critical-error handler, the edit buffer, the snapshot, the
// speaker, the cleared screen, then the range of the command line or the
// splash. open_device, when given, is called once the buffer is held and
// before anything is shown, so that running out of memory leaves the screen
// untouched. Returns false (after "Out of memory" on the error stream) when
// the buffer cannot be had.
bool start_up(int argc, char** argv, ConsoleDevice* (*open_device)());
void command_loop();
void shut_down();

// All three: the program's exit status.
int trelvox_run(int argc, char** argv, ConsoleDevice* (*open_device)());
