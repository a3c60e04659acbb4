// The PC console. The program's cells are video memory itself, so showing
// them only places the cursor; a change between 40 and 80 columns sets the
// BIOS text mode of that width (the colour or black-and-white one the screen
// had at start) and keeps video memory as the console services left it,
// since they have already cleared or filled it. A cursor off the screen is
// put below the screen's last row, where the CRT controller draws none. A
// pause is measured by the clock: the timer chip's channel 0 counts 1,193,182
// periods a second and wraps every 65536 of them, when IRQ 0 adds one to the
// BIOS tick count at 0040:006C. The pause adds up how far the counter moved
// between two looks; the tick count is the floor it never falls below, for a
// look that came more than one wrap after the last.
#include "pc/dos/pc_console.h"

#include "dosrt/interrupt.h"
#include "dosrt/program.h"

namespace {
constexpr uint32_t pit_hz = 1193182;

// The BIOS clock tick count at 0040:006C.
uint32_t ticks() {
    uint32_t t;
    asm volatile("movw $0x40, %%ax\n\tmovw %%ax, %%fs\n\tmovl %%fs:0x6C, %0" : "=r"(t) : : "eax", "memory");
    return t;
}

void video(Regs& r) { dos_interrupt(0x10, &r); }

uint8_t port_in(uint16_t port) {
    uint8_t v;
    asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
    return v;
}

void port_out(uint16_t port, uint8_t v) { asm volatile("outb %0, %w1" : : "a"(v), "Nd"(port)); }

// Where channel 0 is in its period of 65536 clocks, 0 at the start of the
// period (when IRQ 0 comes). The read-back command latches the status and
// the count together. The BIOS runs the channel in mode 3, a square wave:
// the count goes down by two, twice a period, and the output (status bit 7)
// is high in the first half (mode 7 is mode 3 again); in mode 2 it goes down
// by one once a period.
// Interrupts stay on: no BIOS or DOS handler reads channel 0, and masking
// them for every look held IRQ 0 back so long under an emulator that a
// 500 ms pause ran 60 to 100 ms over.
uint16_t pit_phase() {
    uint8_t status, low, high;
    asm volatile("movb $0xC2, %%al\n\toutb %%al, $0x43\n\t"
                 "inb $0x40, %%al\n\tmovb %%al, %0\n\t"
                 "inb $0x40, %%al\n\tmovb %%al, %1\n\t"
                 "inb $0x40, %%al\n\tmovb %%al, %2"
                 : "=m"(status), "=m"(low), "=m"(high)
                 :
                 : "eax", "memory");
    const auto gone = static_cast<uint16_t>(0x10000 - (high << 8 | low)); // clocks counted down
    if ((status & 0x06) != 0x06) return gone;                              // not mode 3 (or 7)
    return static_cast<uint16_t>((status & 0x80 ? 0 : 0x8000) + gone / 2);
}
} // namespace

PcConsole::PcConsole() {
    Regs r;
    r.eax = 0x0F00; // get video mode: AL mode, AH columns, BH page
    video(r);
    const uint8_t mode = r.al() & 0x7F;
    found_.mode = mode <= 3 ? mode : 3;
    found_.columns = found_.mode < 2 ? 40 : 80;
    Regs c;
    c.eax = 0x0300; // cursor position of page 0
    video(c);
    found_.cursor_col = c.dx() & 0xFF;
    found_.cursor_row = c.dx() >> 8;
    // An EGA or VGA BIOS keeps the screen's rows less one at 0040:0084
    // (24, 42 or 49); an older one keeps nothing there, and has 25.
    const int rows = far_peek(0x40, 0x84) + 1;
    found_.rows = rows > 25 && rows <= 60 ? rows : 25;
    columns_ = found_.columns;
}

void PcConsole::restore_cursor() {
    if (found_.cursor_row < 25) return;
    Regs r;
    r.eax = 0x0200;
    r.edx = static_cast<uint32_t>(found_.cursor_row << 8 | found_.cursor_col);
    video(r);
    cursor_col_ = found_.cursor_col;
    cursor_row_ = found_.cursor_row;
}

void PcConsole::show(ConstHugePtr, int columns, int cursor_col, int cursor_row) {
    if (columns != columns_) {
        // The mode of that width; bit 7 keeps video memory as it is.
        const bool colour = found_.mode == 1 || found_.mode == 3;
        Regs r;
        r.eax = 0x80u | (columns == 40 ? (colour ? 1 : 0) : (colour ? 3 : 2));
        video(r);
        // The BIOS notes the kept memory in bit 7 of 0040:0087 and reports it
        // with the mode from then on; the mode is an ordinary one.
        far_poke(0x40, 0x87, far_peek(0x40, 0x87) & 0x7F);
        columns_ = columns;
        cursor_col_ = cursor_row_ = -2;
    }
    const bool on_screen = cursor_col >= 0 && cursor_col < columns && cursor_row >= 0 && cursor_row < 25;
    if (!on_screen) cursor_col = 0, cursor_row = found_.rows;
    if (cursor_col != cursor_col_ || cursor_row != cursor_row_) {
        Regs r;
        r.eax = 0x0200;
        r.edx = static_cast<uint32_t>(cursor_row << 8 | cursor_col);
        video(r);
        cursor_col_ = cursor_col;
        cursor_row_ = cursor_row;
    }
}

KeyStroke PcConsole::read_key() {
    Regs r;
    r.eax = 0x0000;
    dos_interrupt(0x16, &r);
    return {r.al(), r.ah()};
}

void PcConsole::tone(unsigned hz) {
    const uint32_t divisor = pit_hz / hz;
    port_out(0x43, 0xB6); // channel 2, low then high byte, square wave
    port_out(0x42, static_cast<uint8_t>(divisor));
    port_out(0x42, static_cast<uint8_t>(divisor >> 8));
    port_out(0x61, port_in(0x61) | 3); // gate and speaker on
}

void PcConsole::tone_off() { port_out(0x61, port_in(0x61) & 0xFC); }

void PcConsole::delay(unsigned ms) {
    // Timer clocks, 1,193.182 a millisecond, in 32 bits for any ms.
    const uint32_t wanted = ms * (pit_hz / 1000) + ms * (pit_hz % 1000) / 1000;
    uint32_t tick = ticks(), periods = 0;
    uint16_t last = pit_phase();
    uint32_t gone = 0;
    while (gone < wanted) {
        const uint16_t now = pit_phase();
        gone += static_cast<uint16_t>(now - last);
        last = now;
        // Ticks seen since the start (the count goes back to 0 at midnight):
        // at least one period fewer have passed.
        const uint32_t t = ticks();
        if (t != tick) periods += t > tick ? t - tick : 1, tick = t;
        const uint32_t floor = periods > 1 ? (periods - 1) << 16 : 0;
        if (gone < floor) gone = floor;
    }
}

uint64_t PcConsole::now_ms() { return uint64_t{ticks()} * 54925 / 1000; }
