// The BIOS disk service, INT 13h: AH = 02h read or 03h write, AL = the
// count, CH and the top bits of CL the cylinder, CL's low six bits the
// sector, DH the head, DL the BIOS drive, ES:BX the buffer. It returns with
// the carry flag set and the status in AH on failure.
#include "pc/bios_disk.h"

#include "pc/dos/interrupt.h"

#include <cerrno>

int bios_disk(int function, int bios_drive, int cylinder, int head, int sector, int count,
              uint8_t* buffer) {
    if (count < 1 || count > 128 || sector < 1 || sector > 63 || cylinder < 0 || cylinder > 1023) {
        errno = EINVAL;
        return BIOS_BAD_COMMAND;
    }
    Regs r;
    r.eax = static_cast<uint32_t>((function & 0xFF) << 8 | count);
    r.ecx = static_cast<uint32_t>((cylinder & 0xFF) << 8 | (cylinder >> 2 & 0xC0) | sector);
    r.edx = static_cast<uint32_t>((head & 0xFF) << 8 | (bios_drive & 0xFF));
    r.ebx = near_offset(buffer);
    dos_interrupt(0x13, &r);
    if (!r.carry()) return BIOS_OK;
    errno = EIO;
    return r.ah() != 0 ? r.ah() : BIOS_BAD_COMMAND;
}
