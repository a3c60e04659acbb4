// Reading a volume's serial number and label from its boot sector. The BIOS
// parameter block says where the extended boot record lies: a FAT12 or FAT16
// volume has it after the parameter block, the drive number and a reserved
// byte, at 26h; a FAT32 volume, whose parameter block says 0 sectors per FAT
// in the 16-bit field at 16h and gives the count in a longer block, at 42h.
// The record begins with its signature, 28h or 29h, then the serial number
// (4 bytes) and the label (11 bytes).
#include "disk/volume_identity.h"

namespace {

constexpr int fat_record = 0x26;
constexpr int fat32_record = 0x42;
constexpr int sectors_per_fat = 0x16;

} // namespace

VolumeIdentity volume_identity(const uint8_t* boot_sector) {
    VolumeIdentity id;
    const bool fat32 = boot_sector[sectors_per_fat] == 0 && boot_sector[sectors_per_fat + 1] == 0;
    const uint8_t* record = boot_sector + (fat32 ? fat32_record : fat_record);
    if (record[0] != 0x28 && record[0] != 0x29) return id;
    id.known = true;
    for (int i = 0; i < 4; i++) id.serial[i] = record[1 + i];
    for (int i = 0; i < 11; i++) id.label[i] = record[5 + i];
    return id;
}
