// The screen's cells on DOS: the colour text memory itself, at B800:0000.
// It is one 4000-byte block that never moves, so a cell is reached through
// a plain far pointer, GS:offset, with GS holding B800h for the whole run
// (start-up sets it, and the interrupt call and the critical-error entry put
// it back), rather than through a huge pointer whose segment is computed and
// loaded for every byte.
//
// Every access to video memory crosses the bus to the display adapter, and
// one word costs about what one byte does; so a character written to a
// cell (an even offset) is held back, and when its attribute follows at the
// next offset the two go out as one word, as the rooms write a cell. Any
// other use of the cells first stores a character still held back: another
// write or a read through screen_cells, and screen_cells + n, the huge
// pointer of a cell for the far_ functions and the console device, which
// the console's show() takes before every wait, so nothing held back stays
// unseen. A huge pointer taken earlier must not write the very byte of a
// character held back since; no code of the program does.
#pragma once
#include "far_pointer.h"

inline constexpr uint16_t screen_segment = 0xB800;

// The character held back: its offset plus one, or 0 for none. It is
// stored to for every cell, so the linker script puts it far from the code,
// above the stack: an emulator that translates code checks every store to
// memory near code it has run, and slows each one down.
struct ScreenHeld {
    int32_t after;
    uint8_t ch;
};
extern ScreenHeld screen_held;

class ScreenCells {
  public:
    using Byte = uint8_t __attribute__((address_space(256)));
    using Word = uint16_t __attribute__((address_space(256)));

    static void store_held() {
        if (screen_held.after != 0) store_held_now();
    }
    [[gnu::noinline]] static void store_held_now() {
        reinterpret_cast<Byte*>(0)[screen_held.after - 1] = screen_held.ch;
        screen_held.after = 0;
    }

    class Ref {
      public:
        explicit Ref(int32_t n) : n_(n) {}
        operator uint8_t() const {
            store_held();
            return reinterpret_cast<Byte*>(0)[n_];
        }
        Ref& operator=(uint8_t value) {
            if ((n_ & 1) != 0 && screen_held.after == n_) {
                *reinterpret_cast<Word*>(n_ - 1) = static_cast<uint16_t>(screen_held.ch | value << 8);
                screen_held.after = 0;
                return *this;
            }
            store_held();
            if ((n_ & 1) == 0) {
                screen_held.after = n_ + 1;
                screen_held.ch = value;
            } else {
                reinterpret_cast<Byte*>(0)[n_] = value;
            }
            return *this;
        }
        Ref& operator=(const Ref& other) { return *this = static_cast<uint8_t>(other); }

      private:
        int32_t n_;
    };

    Ref operator[](int32_t n) const { return Ref(n); }
    HugePtr operator+(int32_t n) const {
        store_held();
        return HugePtr::at(screen_segment, 0) + n;
    }
    operator HugePtr() const {
        store_held();
        return HugePtr::at(screen_segment, 0);
    }
};

inline constexpr ScreenCells screen_cells{};
