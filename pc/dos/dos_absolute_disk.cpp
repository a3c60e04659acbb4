// The DOS absolute disk read and write, INT 25h and 26h: AL = the drive
// (0 = A:), CX = the count, DX = the first sector, DS:BX = the buffer; or,
// with CX = FFFFh, DS:BX = a 10-byte request packet that carries a 32-bit
// first sector, the count and the buffer as offset and segment. Both return
// with the carry flag set and an error word in AX on failure; that word is
// the program's errno then, unless the critical-error handler answered
// Abort, whose code it is.
#include "pc/dos_absolute_disk.h"

#include "pc/dos/crit_state.h"
#include "dosrt/interrupt.h"

#include <cerrno>

namespace {
// The packet as DOS reads it.
struct [[gnu::packed]] RealPacket {
    uint32_t first_sector;
    uint16_t count;
    uint16_t offset;
    uint16_t segment;
};
static_assert(sizeof(RealPacket) == 10);

int transfer(int vector, int drive, uint16_t count, uint16_t sector, void* buffer) {
    RealPacket packet;
    Regs r;
    r.eax = static_cast<uint32_t>(drive & 0xFF);
    r.ecx = count;
    if (count == dos_disk_packet_count) {
        const auto* native = static_cast<const DiskPacket*>(buffer);
        packet = {native->first_sector, native->count, near_offset(native->buffer), own_segment()};
        r.ebx = near_offset(&packet);
    } else {
        r.edx = sector;
        r.ebx = near_offset(buffer);
    }
    crit_call_begin();
    dos_absolute_interrupt(vector, &r);
    if (r.carry() || crit_call_aborted()) {
        const bool handler = crit_call_aborted();
        errno = handler ? dos_failure_errno(r.ax()) : r.ax();
        return -1;
    }
    return 0;
}
} // namespace

int dos_absolute_read(int drive, uint16_t count, uint16_t sector, void* buffer) {
    return transfer(0x25, drive, count, sector, buffer);
}

int dos_absolute_write(int drive, uint16_t count, uint16_t sector, void* buffer) {
    return transfer(0x26, drive, count, sector, buffer);
}
