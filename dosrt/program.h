// The running DOS program: its PSP, its data segment, and byte access to
// memory in other segments.
#pragma once
#include <cstdint>

extern "C" {
// The segment of the program's PSP (its code segment as well).
extern uint16_t dos_psp_segment;
// Ends the program with the exit status, without running atexit functions.
[[noreturn]] void dos_terminate(int status);
}

inline uint8_t far_peek(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

// The little-endian word at segment:offset, a byte at a time, so that a
// word at offset FFFFh ends at offset 0 of the segment, as the bytes do.
inline uint16_t far_peek_word(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(far_peek(segment, offset) | far_peek(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

inline void far_poke(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %0, %%fs\n\tmovb %2, %%fs:(%1)"
                 :
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
                 : "memory");
}
