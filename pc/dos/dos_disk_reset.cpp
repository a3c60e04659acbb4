// The DOS disk reset, INT 21h 0Dh: DOS writes out the sectors it holds in
// its buffers, and reads every disk afresh from then on. The absolute disk
// services then ask DOS about a drive again before its next transfer.
#include "pc/dos_disk_reset.h"

#include "pc/dos/drive_check.h"
#include "dosrt/interrupt.h"

int dos_disk_reset() {
    dos_call(0x0D);
    dos_drives_forget();
    return 0;
}
