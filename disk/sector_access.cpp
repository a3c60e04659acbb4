// Absolute sector access. Sector -1 is cylinder 0, head 0, sector 1 of the
// physical disk, which only the BIOS disk service reaches; the rest of the run
// goes through the DOS absolute disk services from logical sector 0 on. Below
// DOS 4 those carry a 16-bit sector number, so a sector they cannot name is
// refused rather than wrapped onto another one; from DOS 4 on a request packet
// carries all 32 bits. A failed master boot sector fails the whole call, and a
// call never moves more sectors than it was asked for.
#include "disk/sector_access.h"

#include "pc/bios_disk.h"
#include "pc/dos_absolute_disk.h"
#include "pc/dos_version.h"
#include "pc/drive_disk.h"

#include <cerrno>

namespace {

SectorObserver observer = nullptr;

void report(bool write, SectorService service, int drive, int32_t first, int32_t count,
            int result) {
    if (observer != nullptr) observer({write, service, drive, first, count, result});
}

int16_t transfer(bool write, int16_t drive, int16_t count, int32_t sector, uint8_t* buffer) {
    // A count below 0 names no run of sectors; as a 16-bit count it would even
    // read as the packet form's marker.
    if (count < 0 || sector < -1) {
        errno = EINVAL;
        return -1;
    }
    if (sector == -1) {
        // No sector is left for the master boot sector in a call for none.
        if (count == 0) return 0;
        const int bios = bios_drive_of(drive);
        const int status =
            bios_disk(write ? BIOS_DISK_WRITE : BIOS_DISK_READ, bios, 0, 0, 1, 1, buffer);
        report(write, SectorService::bios, bios, 0, 1, status);
        if (status != BIOS_OK) return -1;
        count = static_cast<int16_t>(count - 1);
        buffer += 512;
        sector = 0;
        if (count == 0) return 0;
    }
    const auto sectors = static_cast<uint16_t>(count);
    int result;
    if (dos_version_major() < 4) {
        if (sector > 0xFFFF) {
            errno = EINVAL;
            return -1;
        }
        const auto number = static_cast<uint16_t>(sector);
        result = write ? dos_absolute_write(drive, sectors, number, buffer)
                       : dos_absolute_read(drive, sectors, number, buffer);
        report(write, SectorService::classic, drive, sector, count, result);
    } else {
        DiskPacket packet{static_cast<uint32_t>(sector), sectors, buffer};
        result = write ? dos_absolute_write(drive, dos_disk_packet_count, 0, &packet)
                       : dos_absolute_read(drive, dos_disk_packet_count, 0, &packet);
        report(write, SectorService::packet, drive, sector, count, result);
    }
    return result == 0 ? 0 : -1;
}

} // namespace

int bios_drive_of(int16_t drive) {
    const int told = drive_bios_disk(drive);
    if (told >= 0) return told;
    return drive < 2 ? drive : 0x80 + (drive - 2);
}

int16_t sector_read(int16_t drive, int16_t count, int32_t sector, uint8_t* buffer) {
    return transfer(false, drive, count, sector, buffer);
}

int16_t sector_write(int16_t drive, int16_t count, int32_t sector, uint8_t* buffer) {
    return transfer(true, drive, count, sector, buffer);
}

void sector_observer_set(SectorObserver o) { observer = o; }
