// rootsort: compacts and sorts the root directory of the 1.44 MB floppy in
// drive A: (DRIVE_A, default /dev/fd0). Takes no arguments, says nothing;
// exit status 0 when the directory was written back, 255 when not.
#include "floppy_image.h"
#include "rootsort_pass.h"

int main() {
    FloppyDisk disk;
    disk.drive = drive_a();
    return rootsort_pass(disk);
}
