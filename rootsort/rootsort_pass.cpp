// One run of rootsort, start to end. The layout of a 1.44 MB floppy puts the
// root directory in logical sectors 19 to 32; before those are rewritten the
// boot sector must say the disk really has that layout, since on any other
// format those sectors hold FAT or file data that a sort would scramble; and
// the volume must hold all the sectors that the boot sector describes, since
// a partition too small for them is followed by another one. A directory
// that was not read in full is never written back.
#include "rootsort_pass.h"

#include "root_dir.h"

#include <cstdint>
#include <sys/stat.h>

int rootsort_pass(const RootsortSetup& setup) {
    FloppyImage image;
    image.trace = setup.trace;
    if (!image_open(image, setup.drive)) return rootsort_failed;
    // What was opened is checked, whatever name led to it.
    struct stat st;
    if (fstat(image.fd, &st) != 0 ||
        is_mounted(st, image.volume_offset,
                   image.volume_offset + image.volume_sectors * sector_size, setup.mounts)) {
        image_close(image);
        return rootsort_failed;
    }

    uint8_t boot[sector_size];
    uint8_t dir[root_bytes];
    bool ok = image_read(image, 0, 1, boot) && is_1440k_boot_sector(boot) &&
              image.volume_sectors >= floppy_sectors &&
              image_read(image, root_first_sector, root_sectors, dir);
    if (ok) {
        compact_root_dir(dir);
        ok = image_write(image, root_first_sector, root_sectors, dir);
    }
    ok = image_close(image) && ok;
    return ok ? rootsort_ok : rootsort_failed;
}
