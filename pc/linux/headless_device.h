// The headless console device: keys come from a script, tones and delays are
// recorded and take no time, and the last picture shown is kept. An empty
// script ends the wait with an exception, so a test that asks for one key too
// many fails at once instead of hanging.
#pragma once
#include "pc/console_device.h"

#include <deque>
#include <stdexcept>
#include <vector>

struct KeyScriptEmpty : std::runtime_error {
    KeyScriptEmpty() : std::runtime_error("the key script is empty: the program waited for a key") {}
};

struct ToneEvent {
    unsigned hz; // 0 for the tone switched off
    unsigned ms_before; // delay time recorded since the previous tone event
};

class HeadlessDevice : public ConsoleDevice {
  public:
    void show(const uint8_t* cells, int columns, int cursor_col, int cursor_row) override;
    KeyStroke read_key() override;
    void tone(unsigned hz) override;
    void tone_off() override;
    void delay(unsigned ms) override;
    uint64_t now_ms() override { return clock_ms; }

    void push_key(uint8_t ch, uint8_t scan) { keys.push_back({ch, scan}); }

    std::deque<KeyStroke> keys;
    std::vector<ToneEvent> tones;
    std::vector<unsigned> delays;
    int shows = 0;
    int last_columns = 80;
    int last_cursor_col = -1, last_cursor_row = -1;
    std::vector<uint8_t> last_cells;
    uint64_t clock_ms = 0;

  private:
    unsigned since_tone = 0;
};
