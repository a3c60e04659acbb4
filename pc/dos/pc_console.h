// The PC's own console: the colour text screen in video memory at
// B800:0000, the BIOS video service (INT 10h) for the text mode and the
// cursor, the BIOS keyboard (INT 16h), the speaker on PIT channel 2 and
// port 61h, and a millisecond pause measured by the timer chip and the BIOS
// clock tick.
#pragma once
#include "pc/console_device.h"

#include <cstdint>

// The text mode and cursor the screen has when the program starts.
struct PcScreen {
    uint8_t mode;   // BIOS text mode 0 to 3
    int columns;    // 40 or 80
    int cursor_col; // 0-based
    int cursor_row; // may lie past row 25 on a 43- or 50-line screen
    int rows;       // the screen's rows: 25, 43, 50
};

class PcConsole : public ConsoleDevice {
  public:
    PcConsole();
    void show(ConstHugePtr cells, int columns, int cursor_col, int cursor_row) override;
    KeyStroke read_key() override;
    void tone(unsigned hz) override;
    void tone_off() override;
    void delay(unsigned ms) override;
    uint64_t now_ms() override;

    // The screen as the program found it; its cells are the screen's memory.
    const PcScreen& found() const { return found_; }
    // The cursor back on the row where the program found it when that row
    // lies below the 25 rows of the console (a 43- or 50-line screen, whose
    // rows past 25 the program leaves as they are); otherwise the console's
    // own cursor stands.
    void restore_cursor();

  private:
    PcScreen found_;
    int columns_;
    int cursor_col_ = -2, cursor_row_ = -2;
};
