// rootsort on DOS: compacts and sorts the root directory of the 1.44 MB
// floppy in drive A:. Takes no arguments, says nothing; exit status 0 when
// the directory was written back, 255 when not. The pass is the Linux
// program's own (rootsort_pass.h), over drive A: through DOS's absolute
// disk read and write (floppy_sectors.h).
#include "floppy_sectors.h"
#include "rootsort_pass.h"

int main(int, char**) {
    FloppyDisk disk;
    return rootsort_pass(disk);
}
