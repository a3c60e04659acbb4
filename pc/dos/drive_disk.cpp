// Which BIOS disk holds a DOS drive: DOS 4 and later, FreeDOS among them,
// keep a drive data table for each drive of their built-in disk driver,
// chained from the one that INT 2Fh AX=0803h returns in DS:DI. Each begins
// with a far pointer to the next (offset FFFFh after the last), then the
// BIOS unit (00h, 80h, ...) and the drive (0 = A:). Where DOS gives no
// chain (an older DOS, a drive of another driver), the answer is unknown.
#include "pc/drive_disk.h"

#include "dosrt/interrupt.h"
#include "dosrt/program.h"

#include <cstdint>

namespace {
// Enough for every letter, and an end to a chain that loops.
constexpr int most_tables = 32;
} // namespace

int drive_bios_disk(int drive) {
    // A DOS that does not know the call leaves DS:DI as they were: the
    // program's own segment, and DI = FFFFh, the end of a chain.
    Regs r;
    r.eax = 0x0803;
    r.edi = 0xFFFF;
    dos_interrupt(0x2F, &r);
    uint16_t segment = r.ds;
    if (segment == own_segment()) return -1;
    auto offset = static_cast<uint16_t>(r.edi);
    for (int i = 0; i < most_tables && offset != 0xFFFF; i++) {
        if (far_peek(segment, static_cast<uint16_t>(offset + 5)) == drive)
            return far_peek(segment, static_cast<uint16_t>(offset + 4));
        const uint16_t next_offset = far_peek_word(segment, offset);
        segment = far_peek_word(segment, static_cast<uint16_t>(offset + 2));
        offset = next_offset;
    }
    return -1;
}
