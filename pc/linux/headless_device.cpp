// The headless console device (see headless_device.h).
#include "pc/linux/headless_device.h"

// Records console calls for a test to read back, with delays summed until the next tone event
// takes the sum.
void HeadlessDevice::show(const uint8_t* cells, int columns, int cursor_col, int cursor_row) {
    shows++;
    last_columns = columns;
    last_cursor_col = cursor_col;
    last_cursor_row = cursor_row;
    // The caller's buffer must hold 25 full rows: 80 columns copy 4000 bytes.
    last_cells.assign(cells, cells + columns * 25 * 2);
}

KeyStroke HeadlessDevice::read_key() {
    if (keys.empty()) throw KeyScriptEmpty();
    KeyStroke k = keys.front();
    keys.pop_front();
    return k;
}

void HeadlessDevice::tone(unsigned hz) {
    tones.push_back({hz, since_tone});
    since_tone = 0;
}

void HeadlessDevice::tone_off() {
    // After tone(440) and delay(50) this stores {0, 50}, so the 440 Hz tone lasted 50 ms.
    tones.push_back({0, since_tone});
    since_tone = 0;
}

void HeadlessDevice::delay(unsigned ms) {
    delays.push_back(ms);
    since_tone += ms;
    clock_ms += ms;
}
