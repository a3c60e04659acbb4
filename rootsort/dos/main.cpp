// rootsort on DOS: compacts and sorts the root directory of the 1.44 MB
// floppy in drive A:. Takes no arguments, says nothing; exit status 0 when
// the directory was written back, 255 when not. The boot sector must give
// the 1.44 MB layout and the volume must reach its last sector, 2879, before
// sectors 19 to 32 are taken as the root directory; a directory not read in
// full is never written back. DOS is asked to write out its buffers before
// the read, so the sectors read are those on the disk, and to forget them
// after the write, so that what it lists next is the sorted directory.
#include "boot_sector.h"
#include "root_dir.h"
#include "floppy_sectors.h"

#include <cstdint>

namespace {
constexpr int ok = 0;
constexpr int failed = 255;

uint8_t boot[sector_size];
uint8_t dir[root_bytes];
} // namespace

int main(int, char**) {
    floppy_reset();
    if (!floppy_read(0, 1, boot) || !is_1440k_boot_sector(boot)) return failed;
    if (!floppy_read(floppy_sectors - 1, 1, boot)) return failed;
    if (!floppy_read(root_first_sector, root_sectors, dir)) return failed;
    compact_root_dir(dir);
    const bool written = floppy_write(root_first_sector, root_sectors, dir);
    floppy_reset();
    return written ? ok : failed;
}
