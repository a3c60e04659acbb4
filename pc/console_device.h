// A console device shows the text screen's cells and delivers keys; it knows
// nothing of modes, windows or key codes beyond the pair the keyboard gives.
// The console services above it own the cell array and call show() before
// every wait for a key and every delay.
#pragma once
#include "far_pointer.h"

#include <cstdint>

struct KeyStroke {
    uint8_t ch;   // character code, 0 for a key without one
    uint8_t scan; // scan code
};

class ConsoleDevice {
  public:
    virtual ~ConsoleDevice() = default;
    // cells: 25 rows of `columns` cells (40 or 80), character then attribute,
    // packed row after row; the screen's memory of pc/screen_memory.h.
    // cursor_col, cursor_row: 0-based; off the screen means no visible cursor.
    virtual void show(ConstHugePtr cells, int columns, int cursor_col, int cursor_row) = 0;
    // Blocks until a key arrives.
    virtual KeyStroke read_key() = 0;
    virtual void tone(unsigned hz) = 0;
    virtual void tone_off() = 0;
    virtual void delay(unsigned ms) = 0;
    // Milliseconds from some fixed point; paces show() during long work.
    virtual uint64_t now_ms() = 0;
};

// The device the console services talk to.
void console_device_set(ConsoleDevice* device);
ConsoleDevice* console_device();
