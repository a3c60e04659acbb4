// One run of rootsort, start to end, over the disk of floppy_disk.h. The
// layout of a 1.44 MB floppy puts the root directory in logical sectors 19
// to 32; before those are rewritten the boot sector must say the disk really
// has that layout, since on any other format those sectors hold FAT or file
// data that a sort would scramble; and the volume must hold all the sectors
// that the boot sector describes, since a partition too small for them is
// followed by another one. A directory that was not read in full is never
// written back. A write that fails may have gone out in part (some sectors
// of it, or the bytes up to a limit): the directory as it was read is then
// written back, so that no file is listed twice and no cluster lost. After
// a write, whole or not, the disk is synced, so that no cache keeps a copy
// of the directory that differs from the disk's.
#include "rootsort_pass.h"

#include "boot_sector.h"
#include "root_dir.h"

#include <cstring>

int rootsort_pass(FloppyDisk& disk) {
    bool ok = disk_open(disk);
    if (ok) {
        uint8_t boot[sector_size];
        uint8_t dir[root_bytes];
        uint8_t as_read[root_bytes];
        ok = disk_read(disk, 0, 1, boot) && is_1440k_boot_sector(boot) &&
             disk_sectors(disk) >= floppy_sectors &&
             disk_read(disk, root_first_sector, root_sectors, dir);
        if (ok) {
            std::memcpy(as_read, dir, root_bytes);
            compact_root_dir(dir);
            ok = disk_write(disk, root_first_sector, root_sectors, dir);
            if (!ok) disk_write(disk, root_first_sector, root_sectors, as_read);
            ok = disk_sync(disk) && ok;
        }
    }
    ok = disk_close(disk) && ok;
    return ok ? rootsort_ok : rootsort_failed;
}
