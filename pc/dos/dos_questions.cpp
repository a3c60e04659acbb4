// The DOS version and the drive parameter block, asked of DOS through
// INT 21h for both DOS programs.
#include "pc/dos/dos_questions.h"

#include "dosrt/interrupt.h"

#include <cstdint>

namespace {
int version = -1;
} // namespace

int dos_version_number() {
    if (version < 0) {
        const Regs r = dos_call(0x30);
        version = r.al() * 100 + r.ah();
    }
    return version;
}

void dos_read_drive_parameters(int drive) {
    Regs r;
    r.edx = static_cast<uint32_t>(drive + 1);
    dos_call(0x32, r);
}
