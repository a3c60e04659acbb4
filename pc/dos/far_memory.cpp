// Far memory from DOS: the largest free block of conventional memory
// (INT 21h 48h with BX = FFFFh says how many paragraphs it has), taken whole
// as the edit buffer. The block functions work in windows: each window
// starts at a normalised address (offset below 16), so up to 65,520 bytes
// from there lie within one segment and move with one string instruction.
// When an XMS driver gives a larger block of extended memory, that block is
// the buffer (pc/dos/xms_driver.h), and every function here that meets a
// pointer into it hands the work to the block's moves (pc/dos/xms_block.h).
#include "pc/far_memory.h"

#include "pc/dos/xms_driver.h"
#include "dosrt/interrupt.h"

#include <cerrno>

namespace {
constexpr int32_t window = 0xFFF0;

int32_t least(int32_t a, int32_t b) { return a < b ? a : b; }

// count bytes (up to a window) from src to dst, both normalised, the lower
// first or from the top down as the overlap asks.
void move_window(HugePtr dst, HugePtr src, uint16_t count, bool downward) {
    uint32_t si = src.offset(), di = dst.offset(), cx = count;
    if (downward) si += cx - 1, di += cx - 1;
    asm volatile("pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "movw %w3, %%ds\n\t"
                 "movw %w4, %%es\n\t"
                 "testb %b5, %b5\n\t"
                 "jz 1f\n\t"
                 "std\n"
                 "1:\n\t"
                 "rep movsb\n\t"
                 "cld\n\t"
                 "popw %%es\n\t"
                 "popw %%ds"
                 : "+S"(si), "+D"(di), "+c"(cx)
                 : "r"(src.segment()), "r"(dst.segment()), "q"(downward)
                 : "memory", "cc");
}

int32_t conventional_free() {
    Regs r;
    r.ebx = 0xFFFF;
    r = dos_call(0x48, r);
    return int32_t{r.bx()} * 16;
}

HugePtr at_linear(uint32_t linear) { return HugePtr::at(static_cast<uint16_t>(linear >> 4), linear & 15); }

void conventional_copy(HugePtr dst, ConstHugePtr src, int32_t count) {
    if (dst - src > 0 && dst - src < count) {
        // The destination overlaps the source from above: from the end down.
        for (int32_t left = count; left > 0;) {
            const int32_t n = least(left, window);
            left -= n;
            move_window(dst + left, src + left, static_cast<uint16_t>(n), true);
        }
        return;
    }
    for (int32_t done = 0; done < count;) {
        const int32_t n = least(count - done, window);
        move_window(dst + done, src + done, static_cast<uint16_t>(n), false);
        done += n;
    }
}

void conventional_set(HugePtr dst, uint8_t value, int32_t count) {
    for (int32_t done = 0; done < count;) {
        const int32_t n = least(count - done, window);
        HugePtr p = dst + done;
        uint32_t di = p.offset(), cx = static_cast<uint32_t>(n);
        asm volatile("pushw %%es\n\t"
                     "movw %w2, %%es\n\t"
                     "rep stosb\n\t"
                     "popw %%es"
                     : "+D"(di), "+c"(cx)
                     : "r"(p.segment()), "a"(value)
                     : "memory");
        done += n;
    }
}

int32_t conventional_find(ConstHugePtr hay, int32_t hay_len, const uint8_t* needle, int32_t needle_len) {
    if (needle_len <= 0 || hay_len < needle_len) return -1;
    // Each window holds every start it tries together with the whole needle
    // after it; the next window begins at the first start not yet tried.
    for (int32_t start = 0; start <= hay_len - needle_len;) {
        const int32_t span = least(hay_len - start, window);
        const int32_t starts = span - needle_len + 1;
        HugePtr w = hay + start;
        uint32_t di = w.offset();
        uint32_t cx = static_cast<uint32_t>(starts);
        uint32_t found = 0;
        // REPNE SCASB finds the first byte; REPE CMPSB holds the rest of the
        // needle against what follows it.
        asm volatile("pushw %%es\n\t"
                     "movw %w3, %%es\n"
                     "1:\n\t"
                     "movb (%4), %%al\n\t"
                     "repne scasb\n\t"
                     "jne 3f\n\t"
                     "pushl %%ecx\n\t"
                     "pushl %%edi\n\t"
                     "movl %4, %%esi\n\t"
                     "incl %%esi\n\t"
                     "movl %5, %%ecx\n\t"
                     "decl %%ecx\n\t"
                     "jz 2f\n\t"
                     "repe cmpsb\n"
                     "2:\n\t"
                     "popl %%edi\n\t"
                     "popl %%ecx\n\t"
                     "je 4f\n\t"
                     "testl %%ecx, %%ecx\n\t"
                     "jnz 1b\n"
                     "3:\n\t"
                     "xorl %2, %2\n\t"
                     "jmp 5f\n"
                     "4:\n\t"
                     "movl $1, %2\n"
                     "5:\n\t"
                     "popw %%es"
                     : "+D"(di), "+c"(cx), "=&a"(found)
                     : "r"(w.segment()), "r"(needle), "r"(needle_len)
                     : "esi", "memory", "cc");
        if (found != 0) return start + static_cast<int32_t>(di - 1 - w.offset());
        start += starts;
    }
    return -1;
}
} // namespace

// The larger of conventional memory and the extended memory block, which
// is taken here already, so that what is reported can be had.
int32_t far_free_size() {
    const int32_t conventional = conventional_free();
    const int32_t extended = xms_reserve(conventional);
    return extended > conventional ? extended : conventional;
}

HugePtr far_alloc(int32_t size) {
    if (size <= 0) return nullptr;
    if (size > conventional_free()) {
        if (xms_take(size)) return HugePtr::extended(0);
        errno = ENOMEM;
        return nullptr;
    }
    // A block reserved and not needed goes back.
    xms_release();
    Regs r;
    r.ebx = static_cast<uint32_t>((size + 15) / 16);
    if (r.ebx > 0xFFFF) return nullptr;
    r = dos_call(0x48, r);
    if (r.carry()) {
        errno = ENOMEM;
        return nullptr;
    }
    return HugePtr::at(r.ax(), 0);
}

void far_free(HugePtr block) {
    if (block == nullptr) return;
    if (block.is_extended()) {
        xms_release();
        return;
    }
    Regs r;
    r.es = block.segment();
    dos_call(0x49, r);
}

void far_copy(HugePtr dst, ConstHugePtr src, int32_t count) {
    if (count <= 0 || dst == src) return;
    if (dst.is_extended() && src.is_extended()) return xms_copy(dst.position(), src.position(), count);
    if (dst.is_extended()) return xms_write(dst.position(), src.address(), count);
    if (src.is_extended()) return xms_read(dst.address(), src.position(), count);
    conventional_copy(dst, src, count);
}

void far_set(HugePtr dst, uint8_t value, int32_t count) {
    if (dst.is_extended()) return xms_fill(dst.position(), value, count);
    conventional_set(dst, value, count);
}

int32_t far_find(ConstHugePtr hay, int32_t hay_len, const uint8_t* needle, int32_t needle_len) {
    if (hay.is_extended()) return xms_find(hay.position(), hay_len, needle, needle_len);
    return conventional_find(hay, hay_len, needle, needle_len);
}

// The edit buffer lies above the program's 64 KB data segment.
uint8_t* far_near_view(HugePtr, int32_t) { return nullptr; }

// What the extended memory block's moves ask of conventional memory.
uint8_t conv_peek(uint32_t linear) { return at_linear(linear)[0]; }
void conv_poke(uint32_t linear, uint8_t value) { at_linear(linear)[0] = value; }
void conv_fill(uint32_t linear, uint8_t value, int32_t count) { conventional_set(at_linear(linear), value, count); }
int32_t conv_find(uint32_t linear, int32_t count, const uint8_t* needle, int32_t needle_len) {
    return conventional_find(at_linear(linear), count, needle, needle_len);
}
