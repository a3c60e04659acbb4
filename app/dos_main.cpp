// trelvox on DOS: the program's entry. The console is the PC's own; the
// screen it shows when the program starts, in its mode and with its cursor,
// is the console's first picture, so that start-up's snapshot holds the DOS
// prompt's screen and shut-down gives it back. Only a first argument
// spelled /? is an option, DOS's own way to ask a program how it is used;
// every other command line is a disk range (or nothing).
#include "app/startup.h"
#include "pc/dos/pc_console.h"
#include "ui/console.h"

#include <cstdio>
#include <cstring>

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
void usage() {
    std::fputs("Usage: TRELVOX [drive start length]\r\n"
               "       TRELVOX /?\r\n"
               "\r\n"
               "A full-screen sector editor. With a drive letter, a starting sector\r\n"
               "(-1 for the master boot sector) and a length in bytes, the range is\r\n"
               "loaded at once; without them, press n to name a range and l to load it.\r\n"
               "\r\n"
               "Drives are DOS's own: A: and B: the floppy drives, C: and the letters\r\n"
               "after it the hard disk partitions. Press h in the editor for the status\r\n"
               "and help screens; the help text is TVHELP.TXT, in the current directory\r\n"
               "or beside TRELVOX.COM.\r\n",
               stdout);
}
} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "/?") == 0) {
        usage();
        return 0;
    }
    const int status = trelvox_run(argc, argv, open_console);
    // The prompt comes back on the row it was on, also past row 25.
    if (pc_console != nullptr) pc_console->restore_cursor();
    return status;
}
