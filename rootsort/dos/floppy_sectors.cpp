// INT 25h and 26h with AL = 0 (drive A:), CX = the count, DX = the first
// sector and DS:BX = the buffer in the program's data segment. Both return
// with the carry flag set and an error code in AX when the transfer failed.
// They trust the drive parameters DOS holds: the first transfer after a
// disk reset asks DOS for the drive's parameter block first
// (pc/dos/dos_questions.h), so that a floppy DOS has not read since it
// booted, or since it was changed, is read with its own layout. A drive
// without a disk fails that question with a critical error, which the
// program's own INT 24h answers Fail without a word (DOS puts the vector
// back at exit): the transfer after it then fails at once, as it always has.
#include "floppy_sectors.h"

#include "pc/dos/dos_questions.h"
#include "dosrt/interrupt.h"

#include <cstdint>

// The critical-error call's answer: 3, fail.
extern "C" [[gnu::naked]] void floppy_int24_entry() { asm("movb $3, %al\n\tiret"); }

namespace {
bool asked = false;

bool transfer(int vector, uint16_t first, uint16_t count, const uint8_t* buf) {
    if (!asked) {
        Regs v;
        v.eax = 0x24;
        v.edx = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&floppy_int24_entry));
        asm("movw %%cs, %0" : "=r"(v.ds)); // the handler's segment
        dos_call(0x25, v);
        dos_read_drive_parameters(0);
        asked = true;
    }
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

void floppy_reset() {
    dos_call(0x0D);
    asked = false;
}

// The sync and the size call the open and the read rather than a copy of
// each, which keeps ROOTSORT.COM small.
[[gnu::noinline]] bool disk_open(FloppyDisk&) {
    floppy_reset();
    return true;
}

[[gnu::noinline]] bool disk_read(FloppyDisk&, uint16_t first, uint16_t count, uint8_t* buf) {
    return floppy_read(first, count, buf);
}

bool disk_write(FloppyDisk&, uint16_t first, uint16_t count, const uint8_t* buf) {
    return floppy_write(first, count, buf);
}

bool disk_sync(FloppyDisk& disk) { return disk_open(disk); }

uint32_t disk_sectors(FloppyDisk& disk) {
    static uint8_t last[512];
    return disk_read(disk, 2879, 1, last) ? 2880 : 0;
}

bool disk_close(FloppyDisk&) { return true; }
