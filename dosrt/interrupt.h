// Software interrupts from C++: the registers of a BIOS or DOS call, loaded
// before the INT instruction and read back after it. The segment registers
// DS and ES go in and come out as well; the program's own DS, ES and stack
// are back when the call returns.
#pragma once
#include <cstdint>

struct Regs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
    uint16_t ds = 0, es = 0; // 0: the program's own segment
    uint16_t flags = 0;      // after the call

    bool carry() const { return (flags & 1) != 0; }
    uint16_t ax() const { return static_cast<uint16_t>(eax); }
    uint8_t ah() const { return static_cast<uint8_t>(eax >> 8); }
    uint8_t al() const { return static_cast<uint8_t>(eax); }
    uint16_t bx() const { return static_cast<uint16_t>(ebx); }
    uint16_t cx() const { return static_cast<uint16_t>(ecx); }
    uint16_t dx() const { return static_cast<uint16_t>(edx); }
};

extern "C" {
// INT vector with r's registers; r then holds what the call left.
void dos_interrupt(int vector, Regs* r);
// INT 25h or 26h (vector), which leave the caller's flags on the stack.
void dos_absolute_interrupt(int vector, Regs* r);
}

// The program's segment (CS = DS = ES = SS in a .COM program).
inline uint16_t own_segment() {
    uint16_t seg;
    asm volatile("movw %%ds, %0" : "=r"(seg));
    return seg;
}

// A near pointer's offset in the program's segment.
inline uint16_t near_offset(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// INT 21h with AH = function and the other registers of r.
inline Regs dos_call(uint8_t function, Regs r = {}) {
    r.eax = (r.eax & 0xFFFF00FFu) | uint32_t{function} << 8;
    dos_interrupt(0x21, &r);
    return r;
}
