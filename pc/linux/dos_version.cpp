// The DOS version. A DOS 7 box is the normal case: it knows the request-packet
// form of the absolute disk services and sector numbers beyond 16 bits. A test
// can pretend to be an older DOS.
#include "pc/dos_version.h"
#include "pc/linux/stand_in.h"

namespace {
int major_version = 7;
} // namespace

int dos_version_major() { return major_version; }
void dos_version_set(int major) { major_version = major; }
