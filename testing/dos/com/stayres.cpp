// STAYRES.COM: for the DOS tests, a program that stays resident with as many
// paragraphs as the user types, so that the next program DOS loads lies that
// much higher in memory. It shows its first argument and a question, reads
// the decimal count with echo (INT 21h 01h) up to Enter and ends with INT 21h
// 31h, which keeps that many paragraphs of its block, the PSP's included.
#include "dosrt/interrupt.h"

namespace {
void put(const char* text) {
    for (int i = 0; text[i] != '\0'; i++) {
        Regs r;
        r.edx = static_cast<uint8_t>(text[i]);
        dos_call(0x02, r);
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc > 1) put(argv[1]);
    put(": PARAGRAPHS TO KEEP? ");
    uint32_t count = 0;
    for (;;) {
        const uint8_t c = dos_call(0x01).al();
        if (c == '\r') break;
        if (c >= '0' && c <= '9') count = count * 10 + (c - '0');
    }
    if (count < 16) count = 16; // the PSP at least
    Regs r;
    r.eax = 0; // exit status 0
    r.edx = count > 0xFFFF ? 0xFFFF : count;
    dos_call(0x31, r);
    return 0;
}
