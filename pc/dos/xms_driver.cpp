// The XMS driver: found by INT 2Fh AX=4300h (AL = 80h when one is loaded),
// called at the far entry point that INT 2Fh AX=4310h gives. A driver of
// version 3 sizes blocks in 32 bits (functions 88h and 89h), an older one
// in 16 (08h and 09h, up to 65,535 KB). The edit buffer is one block, of
// at most 64,000,000 bytes, so that page numbers stay within 16 bits; its
// window is a block of conventional memory of its own, taken with it.
#include "pc/dos/xms_driver.h"

#include "pc/dos/xms_block.h"
#include "dosrt/interrupt.h"
#include "dosrt/program.h"

#include <cstdint>

extern "C" {
void xms_driver_call(Regs* r);
void xms_exit_entry();
// In the code segment: reached through far_peek and far_poke.
extern uint32_t xms_exit_driver, xms_exit_previous;
extern uint16_t xms_exit_handle;
}

namespace {
constexpr int32_t most_kb = 62500; // 64,000,000 bytes
bool probed = false;
bool present = false;
bool version3 = false;
bool exit_hooked = false;
bool handed_out = false;

[[gnu::noinline]] void code_poke(uint16_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++)
        far_poke(dos_psp_segment, static_cast<uint16_t>(at + i), static_cast<uint8_t>(value >> (8 * i)));
}

// The PSP lies at the start of the code segment.
[[gnu::noinline]] uint32_t code_peek(uint16_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) value |= uint32_t{far_peek(dos_psp_segment, static_cast<uint16_t>(at + i))} << (8 * i);
    return value;
}

[[gnu::noinline]] Regs call(uint8_t function, Regs r = {}) {
    r.eax = (r.eax & 0xFFFF00FFu) | uint32_t{function} << 8;
    xms_driver_call(&r);
    return r;
}

bool driver_present() {
    if (probed) return present;
    probed = true;
    Regs r;
    r.eax = 0x4300;
    dos_interrupt(0x2F, &r);
    if (r.al() != 0x80) return false;
    r = Regs{};
    r.eax = 0x4310;
    dos_interrupt(0x2F, &r);
    code_poke(near_offset(&xms_exit_driver), uint32_t{r.es} << 16 | r.bx(), 4);
    present = true;
    version3 = call(0x00).ax() >= 0x0300;
    return true;
}

// The largest free block, in KB; the 16-bit question where the 32-bit one
// is not answered.
uint32_t largest_kb() {
    if (version3) {
        const Regs r = call(0x88);
        if (static_cast<uint8_t>(r.ebx) == 0) return r.eax;
    }
    return call(0x08).ax();
}

// DOS jumps to the address at PSP:0Ah when the program ends.
void hook_exit() {
    if (exit_hooked) return;
    exit_hooked = true;
    code_poke(near_offset(&xms_exit_previous), code_peek(0x0A), 4);
    code_poke(0x0A, uint32_t{dos_psp_segment} << 16 | near_offset(reinterpret_cast<const void*>(xms_exit_entry)), 4);
}

bool allocate(uint32_t kb) {
    Regs r;
    r.edx = kb;
    Regs got = call(version3 ? 0x89 : 0x09, r);
    if (got.ax() != 1 && version3 && kb <= 0xFFFF) got = call(0x09, r);
    if (got.ax() != 1) return false;
    hook_exit();
    xms_block.handle = got.dx();
    xms_block.size = static_cast<int32_t>(kb) * 1024;
    code_poke(near_offset(&xms_exit_handle), xms_block.handle, 2);
    return true;
}

void free_block() {
    if (xms_block.handle == 0) return;
    Regs r;
    r.edx = xms_block.handle;
    call(0x0A, r);
    code_poke(near_offset(&xms_exit_handle), 0, 2);
    xms_block = XmsBlock{};
}
} // namespace

bool xms_move(const XmsMove& move) {
    Regs r;
    r.esi = reinterpret_cast<uintptr_t>(&move);
    return call(0x0B, r).ax() == 1;
}

int32_t xms_reserve(int32_t conventional) {
    if (xms_block.handle != 0) return handed_out ? 0 : xms_block.size;
    if (!driver_present()) return 0;
    uint32_t kb = largest_kb();
    if (kb > most_kb) kb = most_kb;
    if (static_cast<int32_t>(kb) * 1024 <= conventional) return 0;
    if (!allocate(kb)) return 0;
    return xms_block.size;
}

bool xms_take(int32_t size) {
    if (handed_out) return false;
    if (xms_block.handle == 0) xms_reserve(0);
    if (xms_block.handle == 0 || size > xms_block.size) return false;
    Regs r;
    r.ebx = (xms_window_size + 2 + 15) / 16;
    r = dos_call(0x48, r);
    if (r.carry()) return false;
    xms_block.window = uint32_t{r.ax()} * 16;
    handed_out = true;
    return true;
}

void xms_release() {
    if (handed_out) {
        Regs r;
        r.es = static_cast<uint16_t>(xms_block.window >> 4);
        dos_call(0x49, r);
        handed_out = false;
    }
    free_block();
}
