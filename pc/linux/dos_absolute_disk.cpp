// The DOS absolute disk services over the volume behind a drive. The classic
// form carries a 16-bit sector number; the packet form, which DOS 4 brought
// for disks beyond 32 MB, a 32-bit one in a request packet.
#include "pc/dos_absolute_disk.h"

#include "pc/linux/disk_image.h"

#include <cerrno>

namespace {

int absolute(DiskDirection direction, int drive, uint16_t count, uint16_t sector, void* buffer) {
    uint64_t first = sector;
    uint64_t sectors = count;
    uint8_t* data = static_cast<uint8_t*>(buffer);
    if (count == dos_disk_packet_count) {
        if (buffer == nullptr) {
            errno = EFAULT;
            return -1;
        }
        const DiskPacket* packet = static_cast<const DiskPacket*>(buffer);
        first = packet->first_sector;
        sectors = packet->count;
        data = packet->buffer;
    }
    if (data == nullptr && sectors != 0) {
        errno = EFAULT;
        return -1;
    }
    return disk_transfer(drive, DiskArea::volume, direction, first, sectors, data).error == 0 ? 0
                                                                                                : -1;
}

} // namespace

int dos_absolute_read(int drive, uint16_t count, uint16_t sector, void* buffer) {
    return absolute(DiskDirection::read, drive, count, sector, buffer);
}

int dos_absolute_write(int drive, uint16_t count, uint16_t sector, void* buffer) {
    return absolute(DiskDirection::write, drive, count, sector, buffer);
}
