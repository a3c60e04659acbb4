// The BIOS disk service, INT 13h: AH = 02h read or 03h write, AL = the
// count, CH and the top bits of CL the cylinder, CL's low six bits the
// sector, DH the head, DL the BIOS drive, ES:BX the buffer. It returns with
// the carry flag set and the status in AH on failure.
//
// A floppy's sectors move by DMA, whose address counter has 16 bits below a
// page register: a transfer that would run over a 64 KB physical boundary is
// refused (status 09h). Where the program lies in memory is DOS's choice, so
// a caller's buffer that crosses one is served through a bounce buffer of
// two sectors, one half of which always lies within 64 KB, a sector at a time.
#include "pc/bios_disk.h"

#include "dosrt/interrupt.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr uint32_t sector_size = 512;

uint8_t bounce[2 * sector_size];

uint32_t physical(const uint8_t* p) { return uint32_t{own_segment()} * 16 + near_offset(p); }

bool crosses_64k(const uint8_t* p, uint32_t bytes) {
    const uint32_t start = physical(p);
    return (start >> 16) != ((start + bytes - 1) >> 16);
}

// The half of the bounce buffer that does not cross: a boundary inside the
// first half leaves the second one whole.
uint8_t* bounce_sector() { return crosses_64k(bounce, sector_size) ? bounce + sector_size : bounce; }

int call(int function, int bios_drive, int cylinder, int head, int sector, int count,
         uint8_t* buffer) {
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

} // namespace

int bios_disk(int function, int bios_drive, int cylinder, int head, int sector, int count,
              uint8_t* buffer) {
    if (count < 1 || count > 128 || sector < 1 || sector > 63 || cylinder < 0 || cylinder > 1023) {
        errno = EINVAL;
        return BIOS_BAD_COMMAND;
    }
    if (!crosses_64k(buffer, static_cast<uint32_t>(count) * sector_size))
        return call(function, bios_drive, cylinder, head, sector, count, buffer);
    uint8_t* through = bounce_sector();
    for (int i = 0; i < count; i++) {
        uint8_t* mine = buffer + static_cast<uint32_t>(i) * sector_size;
        if (function == BIOS_DISK_WRITE) std::memcpy(through, mine, sector_size);
        const int status = call(function, bios_drive, cylinder, head, sector + i, 1, through);
        if (status != BIOS_OK) return status;
        if (function != BIOS_DISK_WRITE) std::memcpy(mine, through, sector_size);
    }
    return BIOS_OK;
}
