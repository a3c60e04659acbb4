// MODE50.COM: the 50-line colour text screen for the DOS tests, as DOS's
// MODE CON LINES=50 would set it: mode 3, then the BIOS's 8 x 8 font
// (INT 10h AX=1112h), which a VGA shows as 80 x 50. The cursor goes to
// column 7 of row 40, then "MODE50" to the start of row 45.
#include "dosrt/interrupt.h"
#include "dosrt/program.h"

int main(int, char**) {
    Regs r;
    r.eax = 0x0003; // mode 3: 80 x 25 colour, cleared
    dos_interrupt(0x10, &r);
    Regs f;
    f.eax = 0x1112; // the 8 x 8 font of block 0; the BIOS sets the rows to 50
    dos_interrupt(0x10, &f);
    Regs c;
    c.eax = 0x0200;
    c.edx = 40 << 8 | 7; // row 40, column 7
    dos_interrupt(0x10, &c);
    // The text last, each attribute before its character: once the text
    // shows, the screen and the cursor are as they stay.
    const char text[] = "MODE50";
    for (int i = 0; text[i] != '\0'; i++) {
        const auto at = static_cast<uint16_t>((45 * 80 + i) * 2);
        far_poke(0xB800, static_cast<uint16_t>(at + 1), 0x1E);
        far_poke(0xB800, at, static_cast<uint8_t>(text[i]));
    }
    return 0;
}
