// rootsort: compacts and sorts the root directory of the 1.44 MB floppy in
// drive A: (DRIVE_A, default /dev/fd0). Says nothing when it runs; exit
// status 0 when the directory was written back, 255 when not. A program
// that rewrites a disk does not act on a word it does not know: --help and
// --version print and end, any other argument is refused with a usage line,
// and neither touches the disk.
#include "floppy_image.h"
#include "rootsort_pass.h"

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: rootsort\n"
                    "       rootsort --help | --version\n"
                    "\n"
                    "Compacts and sorts the root directory of the 1.44 MB floppy in drive A:\n"
                    "deleted entries and long-name slots cleared, the entries in use first in\n"
                    "byte order. DRIVE_A names an image file or block device (path@N for\n"
                    "primary partition N); /dev/fd0 when unset. A mounted disk is left alone.\n"
                    "Exit status 0 when the directory was written back, 255 when not.\n");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("rootsort %s\n", TRELVOX_VERSION);
        return 0;
    }
    if (argc > 1) {
        std::fputs("Usage: rootsort [--help | --version]\n", stderr);
        return rootsort_failed;
    }
    // A write past the file-size limit fails with EFBIG instead of ending
    // the program half-way; the pass checks the limit before it writes.
    std::signal(SIGXFSZ, SIG_IGN);
    FloppyDisk disk;
    disk.drive = drive_a();
    return rootsort_pass(disk);
}
