// The DOS directory search: find first (INT 21h 4Eh) and find next (4Fh)
// through the program's own disk transfer area, set with INT 21h 1Ah to the
// one inside the FindBlock before each call. DOS fills in the attribute at
// offset 15h, the time at 16h, the date at 18h, the size at 1Ah and the name
// at 1Eh.
#include "pc/dos_find.h"

#include "pc/dos/crit_state.h"
#include "dosrt/interrupt.h"

#include <cerrno>
#include <cstring>

namespace {
void use_dta(FindBlock* fb) {
    Regs r;
    r.edx = near_offset(fb->search.dta);
    dos_call(0x1A, r);
}

int take(FindBlock* fb, Regs& r) {
    if (r.carry() || crit_call_aborted()) {
        errno = dos_failure_errno(r.ax());
        return -1;
    }
    const uint8_t* d = fb->search.dta;
    fb->attrib = d[0x15];
    fb->time = static_cast<uint16_t>(d[0x16] | d[0x17] << 8);
    fb->date = static_cast<uint16_t>(d[0x18] | d[0x19] << 8);
    uint32_t size = static_cast<uint32_t>(d[0x1A] | d[0x1B] << 8 | d[0x1C] << 16) |
                    static_cast<uint32_t>(d[0x1D]) << 24;
    fb->size = static_cast<int32_t>(size > 0x7FFFFFFFu ? 0x7FFFFFFFu : size);
    std::memset(fb->name, 0, sizeof fb->name);
    std::memcpy(fb->name, d + 0x1E, strnlen(reinterpret_cast<const char*>(d + 0x1E), 12));
    return 0;
}
} // namespace

int find_first(const char* mask, FindBlock* fb, int attrib) {
    use_dta(fb);
    Regs r;
    r.ecx = static_cast<uint32_t>(attrib);
    r.edx = near_offset(mask);
    crit_call_begin();
    r = dos_call(0x4E, r);
    return take(fb, r);
}

int find_next(FindBlock* fb) {
    use_dta(fb);
    crit_call_begin();
    Regs r = dos_call(0x4F);
    return take(fb, r);
}
