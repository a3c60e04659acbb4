// The DOS absolute disk read and write, INT 25h and 26h: AL = the drive
// (0 = A:), CX = the count, DX = the first sector, DS:BX = the buffer; or,
// with CX = FFFFh, DS:BX = a 10-byte request packet that carries a 32-bit
// first sector, the count and the buffer as offset and segment. Both return
// with the carry flag set and an error word in AX on failure; that word is
// the program's errno then, unless the critical-error handler answered
// Abort, whose code it is.
//
// INT 25h and 26h trust the drive parameters DOS holds: a floppy DOS has not
// read since it booted is refused (0207h, under FreeDOS). So the first
// transfer to a drive after a disk reset asks DOS for the drive's parameter
// block (pc/dos/dos_questions.h), quietly: a drive without a disk is left to
// the transfer to report, at once, without a critical error window. From
// DOS 7.10 on, INT 25h and 26h refuse a FAT32 drive with the same 0207h;
// such a drive is reached with INT 21h 7305h, the extended absolute disk
// read and write: CX = FFFFh, DS:BX the same packet, DL = the drive counted
// from 1 for A:, SI bit 0 set for a write and the kind of data (SI's bits 13
// and 14) left unknown.
#include "pc/dos_absolute_disk.h"

#include "pc/dos/crit_state.h"
#include "pc/dos/dos_questions.h"
#include "pc/dos/drive_check.h"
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

// What is known of a drive since the last disk reset.
enum DriveCheck : uint8_t { unasked, asked, extended_only };
constexpr int drive_count = 26;
DriveCheck drives[drive_count];

// The refusal of INT 25h and 26h for a drive they cannot move (FAT32).
constexpr uint16_t refused_drive = 0x0207;

// DOS 7.10 or later, where INT 21h 7305h exists.
bool extended_transfer_exists() { return dos_version_number() >= 710; }

// Sets errno for the failed call whose DOS error is code; -1.
int failed(uint16_t code) {
    errno = crit_call_aborted() ? dos_failure_errno(code) : code;
    return -1;
}

void ask_about(int drive) {
    crit_call_quiet(true);
    dos_read_drive_parameters(drive);
    crit_call_quiet(false);
}

int extended_transfer(bool write, int drive, RealPacket* packet) {
    Regs r;
    r.eax = 0x05;
    r.ecx = 0xFFFF;
    r.ebx = near_offset(packet);
    r.edx = static_cast<uint32_t>(drive + 1);
    r.esi = write ? 1 : 0;
    crit_call_begin();
    r = dos_call(0x73, r);
    if (r.carry() || crit_call_aborted()) return failed(r.ax());
    return 0;
}

int transfer(bool write, int drive, uint16_t count, uint16_t sector, void* buffer) {
    RealPacket packet;
    if (count == dos_disk_packet_count) {
        const auto* native = static_cast<const DiskPacket*>(buffer);
        packet = {native->first_sector, native->count, near_offset(native->buffer), own_segment()};
    } else {
        packet = {sector, count, near_offset(buffer), own_segment()};
    }
    const bool known = drive >= 0 && drive < drive_count;
    if (known && drives[drive] == unasked) {
        ask_about(drive);
        drives[drive] = asked;
    }
    if (known && drives[drive] == extended_only) return extended_transfer(write, drive, &packet);

    Regs r;
    r.eax = static_cast<uint32_t>(drive & 0xFF);
    r.ecx = count;
    if (count == dos_disk_packet_count) {
        r.ebx = near_offset(&packet);
    } else {
        r.edx = sector;
        r.ebx = near_offset(buffer);
    }
    crit_call_begin();
    dos_absolute_interrupt(write ? 0x26 : 0x25, &r);
    if (r.carry() && r.ax() == refused_drive && known && !crit_call_aborted() &&
        extended_transfer_exists()) {
        drives[drive] = extended_only;
        return extended_transfer(write, drive, &packet);
    }
    if (r.carry() || crit_call_aborted()) return failed(r.ax());
    return 0;
}
} // namespace

void dos_drives_forget() {
    for (DriveCheck& d : drives) d = unasked;
}

int dos_absolute_read(int drive, uint16_t count, uint16_t sector, void* buffer) {
    return transfer(false, drive, count, sector, buffer);
}

int dos_absolute_write(int drive, uint16_t count, uint16_t sector, void* buffer) {
    return transfer(true, drive, count, sector, buffer);
}
