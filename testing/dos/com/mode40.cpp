// MODE40.COM: the 40-column colour text mode (BIOS mode 1) for the DOS
// tests, as DOS's MODE 40 would set it, with a few known cells: "MODE40"
// in yellow on blue at the top-left, "EDGE" in white on red ending in the
// last cell of the 40 x 25 screen, and the cursor at column 5, row 3.
#include "dosrt/interrupt.h"
#include "dosrt/program.h"

namespace {
void put(int col, int row, const char* text, uint8_t attr) {
    for (int i = 0; text[i] != '\0'; i++) {
        const auto at = static_cast<uint16_t>(((row * 40) + col + i) * 2);
        far_poke(0xB800, at, static_cast<uint8_t>(text[i]));
        far_poke(0xB800, static_cast<uint16_t>(at + 1), attr);
    }
}
} // namespace

int main(int, char**) {
    Regs r;
    r.eax = 0x0001; // set mode 1: 40 x 25 colour, cleared
    dos_interrupt(0x10, &r);
    put(0, 0, "MODE40", 0x1E);
    put(36, 24, "EDGE", 0x4F);
    Regs c;
    c.eax = 0x0200;
    c.edx = 3 << 8 | 5; // row 3, column 5
    dos_interrupt(0x10, &c);
    return 0;
}
