// The identity of a FAT volume as its boot sector names it: the serial number
// and the label of the extended boot record that FORMAT writes there. Two
// floppies formatted alike hold the same FAT and root directory, but FORMAT
// gives each a serial number of its own, so these bytes tell them apart.
#pragma once
#include <cstdint>

struct VolumeIdentity {
    bool known = false;           // the boot sector holds an extended boot record
    uint8_t serial[4] = {};       // as the record holds them
    uint8_t label[11] = {};
    bool operator==(const VolumeIdentity&) const = default;
};

// The identity in a boot sector of 512 bytes. A boot sector without an
// extended boot record (signature 28h or 29h), as DOS before 4.0 wrote them,
// names none: known is false.
VolumeIdentity volume_identity(const uint8_t* boot_sector);
