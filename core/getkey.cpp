// getkey reads the BIOS keyboard once: the character code when there is
// one, else 256 plus the scan code, so the grey keys get codes of their own.
#include "core/getkey.h"

#include "ui/console.h"

int getkey() {
    uint16_t key = con_read_key();
    int ch = key & 0xFF;
    return ch != 0 ? ch : 256 + (key >> 8);
}
