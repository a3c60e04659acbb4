// The DOS disk reset over the open image files. Writes reach the page cache
// only; this is where they are made durable, once for a whole load or save
// instead of once per call: every image file or device written since the
// last reset is synced (fdatasync), then every file the disk services keep
// open is closed.
#include "pc/dos_disk_reset.h"

#include "pc/crit_hook.h"
#include "pc/linux/disk_image.h"
#include "pc/linux/fault.h"
#include "pc/linux/image_cache.h"
#include "pc/linux/stand_in.h"

#include <cerrno>
#include <unistd.h>

namespace {

// 0, or the errno the sync of file failed with after the user gave up. A
// Retry syncs the same file again: the data are no longer at hand to write
// anew, and a system that dropped the pages after a failed sync may well
// report the second one as good, which is why the first failure is raised.
int sync_file(const WrittenImage& file) {
    for (;;) {
        int error = fault_check(FaultOp::sync);
        if (error == 0 && fdatasync(file.fd) != 0) error = errno;
        if (error == 0) return 0;
        errno = error;
        if (!crit_hook_raise(disk_write_crit(error), crit_disk_device(file.drive))) return errno;
    }
}

} // namespace

int dos_disk_reset() {
    const int saved_errno = errno;
    int failure = 0;
    for (const WrittenImage& file : image_cache_written_files()) {
        const int error = sync_file(file);
        if (failure == 0) failure = error;
    }
    image_cache_close_all();
    errno = failure != 0 ? failure : saved_errno;
    return failure != 0 ? -1 : 0;
}
