// The console device on a text terminal, through ncursesw: the PC's 80 x 25
// colour text screen at the terminal's top-left, its keyboard as
// (character, scan code) pairs, the speaker as the terminal bell.
#pragma once
#include "pc/console_device.h"
#include "pc/linux/terminal_keys.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

struct screen; // the curses screen; only the device's source knows curses

struct TerminalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TerminalDevice : public ConsoleDevice {
  public:
    // Takes over the terminal behind in and out (raw keys, the alternate
    // screen) until destroyed. The terminal type comes from TERM, the
    // character set from the locale (LC_CTYPE is set from the environment
    // here). Throws TerminalError, naming the type, when it is unknown or
    // cannot place the cursor, and std::bad_alloc when memory ran out;
    // nothing has been sent then. While the device
    // lives, a signal that ends the process gives the terminal back first,
    // and a write past the file size limit fails with EFBIG instead of
    // ending the process. One device at a time.
    TerminalDevice(FILE* in, FILE* out);
    ~TerminalDevice() override;
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    // Standard input and output are both a terminal.
    static bool terminal_available();

    void show(const uint8_t* cells, int columns, int cursor_col, int cursor_row) override;
    KeyStroke read_key() override;
    void tone(unsigned hz) override;
    void tone_off() override;
    void delay(unsigned ms) override;
    uint64_t now_ms() override;

    // Gives the terminal back as it was; also done by the destructor, at
    // exit and on a fatal signal. Nothing is shown afterwards.
    void restore();

  private:
    void paint();
    void put_cell(int row, int col, uint8_t ch, uint8_t attr);
    bool too_small() const;
    void forget_screen();
    bool follow_size();
    void redraw_all();
    // One character from the terminal; false when none came within
    // timeout_ms (a negative timeout waits).
    bool next_char(int timeout_ms, int* code);

    struct screen* screen_ = nullptr;
    FILE* out_ = nullptr;
    int out_fd_ = -1;
    bool utf8_ = false;
    int colours_ = 0;   // 16, 8 or 0 (monochrome)
    int pair_base_ = 0; // colour pair of black on black
    unsigned colour_mark_ = 0; // without colours, what marks a coloured foreground
    bool ended_ = false;
    bool have_picture_ = false;
    bool message_shown_ = false;
    bool tone_on_ = false;
    int cursor_shown_ = -1; // -1 unknown, 0 hidden, 1 shown
    int columns_ = 80;
    int cursor_col_ = -1, cursor_row_ = -1;
    std::vector<uint8_t> cells_;   // the picture asked for, 25 rows of columns_ cells
    std::vector<uint32_t> shadow_; // what the terminal holds, per terminal column
    TerminalKeyDecoder keys_;
};
