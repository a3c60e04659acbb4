// rootsort on DOS: compacts and sorts the root directory of the 1.44 MB
// floppy in drive A:. Says nothing when it runs; exit status 0 when the
// directory was written back, 255 when not. As DOS programs do, /? shows
// what it does; any other argument is refused with a usage line, and
// neither touches the disk, since a program that rewrites a disk does not
// act on a word it does not know. The pass is the Linux program's own
// (rootsort_pass.h), over drive A: through DOS's absolute disk read and
// write (floppy_sectors.h).
#include "floppy_sectors.h"
#include "rootsort_pass.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "/?") == 0) {
        std::fputs("ROOTSORT " TRELVOX_VERSION "\r\n"
                   "Compacts and sorts the root directory of the 1.44 MB floppy in drive A:\r\n"
                   "deleted entries and long-name slots cleared, the entries in use first in\r\n"
                   "byte order. Exit status 0 when the directory was written back, 255 when\r\n"
                   "not.\r\n"
                   "\r\n"
                   "ROOTSORT\r\n",
                   stdout);
        return 0;
    }
    if (argc > 1) {
        std::fputs("Usage: ROOTSORT [/?]\r\n", stderr);
        return rootsort_failed;
    }
    FloppyDisk disk;
    return rootsort_pass(disk);
}
