// trelvox on DOS: the program's entry. The console is the PC's own; the
// screen it shows when the program starts, in its mode and with its cursor,
// is the console's first picture, so that start-up's snapshot holds the DOS
// prompt's screen and shut-down gives it back. Every command line is a disk
// range (or nothing).
#include "core/startup.h"
#include "pc/dos/pc_console.h"
#include "ui/console.h"

namespace {
PcConsole* pc_console = nullptr;

ConsoleDevice* open_console() {
    static PcConsole pc;
    pc_console = &pc;
    const PcScreen& found = pc.found();
    // The mode as found; setting it through the console would clear the cells.
    console.mode = found.mode;
    con_gotoxy(found.cursor_col + 1, found.cursor_row + 1);
    return &pc;
}
} // namespace

int main(int argc, char** argv) {
    const int status = trelvox_run(argc, argv, open_console);
    // The prompt comes back on the row it was on, also past row 25.
    if (pc_console != nullptr) pc_console->restore_cursor();
    return status;
}
