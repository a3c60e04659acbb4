// trelvox: the program's entry. Only a first argument spelled exactly
// --help or --version is an option; every other command line is a disk
// range (or nothing), as the editor has always taken it.
#include "app/startup.h"
#include "core/version.h"
#include "pc/linux/terminal_device.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {
std::unique_ptr<TerminalDevice> terminal;

ConsoleDevice* open_terminal() {
    terminal = std::make_unique<TerminalDevice>(stdin, stdout);
    return terminal.get();
}

void usage() {
    std::printf("Usage: trelvox [DRIVE START LENGTH]\n"
                "       trelvox --help | --version\n"
                "\n"
                "A full-screen sector editor. With a drive letter, a starting sector\n"
                "(-1 for the master boot sector) and a length in bytes, the range is\n"
                "loaded at once; without them, press n to name a range and l to load it.\n"
                "\n"
                "Drives: DRIVE_A ... DRIVE_Z name an image file or block device (path@N\n"
                "for primary partition N) or a directory; A: and B: default to /dev/fd0\n"
                "and /dev/fd1. Press h in the editor for the status and help screens.\n");
}
} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        usage();
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("trelvox %s\n", trelvox_version());
        return 0;
    }
    if (!TerminalDevice::terminal_available()) {
        std::fputs("trelvox: needs a terminal\n", stderr);
        return 1;
    }
    int status;
    try {
        status = trelvox_run(argc, argv, open_terminal);
    } catch (const TerminalError& e) {
        terminal.reset();
        std::fprintf(stderr, "trelvox: %s\n", e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        // The words of the start-up's own check of memory.
        terminal.reset();
        std::fputs("Out of memory", stderr);
        return 1;
    }
    terminal.reset();
    return status;
}
