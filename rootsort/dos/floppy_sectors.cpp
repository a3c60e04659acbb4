// INT 25h and 26h with AL = 0 (drive A:), CX = the count, DX = the first
// sector and DS:BX = the buffer in the program's data segment. Both return
// with the carry flag set and an error code in AX when the transfer failed.
#include "floppy_sectors.h"

#include "pc/dos/interrupt.h"

namespace {
bool transfer(int vector, uint16_t first, uint16_t count, const uint8_t* buf) {
    Regs r;
    r.eax = 0; // drive A:
    r.ecx = count;
    r.edx = first;
    r.ebx = near_offset(buf);
    dos_absolute_interrupt(vector, &r);
    return !r.carry();
}
} // namespace

bool floppy_read(uint16_t first, uint16_t count, uint8_t* buf) {
    return transfer(0x25, first, count, buf);
}

bool floppy_write(uint16_t first, uint16_t count, const uint8_t* buf) {
    return transfer(0x26, first, count, buf);
}

void floppy_reset() { dos_call(0x0D); }
