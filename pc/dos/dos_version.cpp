// The DOS version, INT 21h 30h: AL the major number, asked once. A test may
// set another to try the classic form of the absolute disk services.
#include "pc/dos_version.h"

#include "dosrt/interrupt.h"

namespace {
int major_version = -1;
} // namespace

int dos_version_major() {
    if (major_version < 0) major_version = dos_call(0x30).al();
    return major_version;
}
