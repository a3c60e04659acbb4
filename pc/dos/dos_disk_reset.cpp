// The DOS disk reset, INT 21h 0Dh: DOS writes out the sectors it holds in
// its buffers, and reads every disk afresh from then on.
#include "pc/dos_disk_reset.h"

#include "dosrt/interrupt.h"

int dos_disk_reset() {
    dos_call(0x0D);
    return 0;
}
