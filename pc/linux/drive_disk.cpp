// On Linux the drive table itself says which disk is behind a drive: the
// BIOS disk numbers are defined by the drive letters (0x80 + k behind drive
// letter C + k), so there is nothing more to ask.
#include "pc/drive_disk.h"

int drive_bios_disk(int) { return -1; }
