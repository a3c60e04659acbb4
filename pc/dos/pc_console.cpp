// The PC console. The program's cells are video memory itself, so showing
// them only places the cursor; a change between 40 and 80 columns sets the
// BIOS text mode of that width (the colour or black-and-white one the screen
// had at start) and keeps video memory as the console services left it,
// since they have already cleared or filled it. A cursor off the screen is
// put below row 25, where the CRT controller draws none. The pause counts a
// calibrated loop: the first pause measures how many turns of it one BIOS
// clock tick (65536 PIT periods, 54.9 ms) takes.
#include "pc/dos/pc_console.h"

#include "pc/dos/interrupt.h"
#include "pc/dos/program.h"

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

// One turn of the pause loop; volatile so that it is not folded away.
volatile uint32_t spin_sink;
uint32_t turns_per_tick = 0;

void spin(uint32_t turns) {
    for (uint32_t i = 0; i < turns; i++) spin_sink = i;
}

void calibrate() {
    // Start on a tick's edge, then count turns of the loop until the next.
    uint32_t t = ticks();
    while (ticks() == t) {}
    t = ticks();
    uint32_t turns = 0;
    while (ticks() == t) {
        spin(64);
        turns += 64;
    }
    turns_per_tick = turns > 0 ? turns : 1;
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
    columns_ = found_.columns;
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
    if (!on_screen) cursor_col = 0, cursor_row = 25;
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
    if (turns_per_tick == 0) calibrate();
    // 1 tick = 65536 / 1193182 s = 54.925 ms.
    spin(static_cast<uint32_t>(uint64_t{turns_per_tick} * ms * 1000 / 54925));
}

uint64_t PcConsole::now_ms() { return uint64_t{ticks()} * 54925 / 1000; }
