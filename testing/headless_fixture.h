// What the program's tests share: every record put back as a fresh program has it,
// the headless device with a key script, and the screen read back as text.
#pragma once
#include "pc/linux/headless_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

// Hands every call on to a headless device. A test's own device derives from
// it and overrides what it watches or answers itself.
class ForwardingDevice : public ConsoleDevice {
  public:
    explicit ForwardingDevice(HeadlessDevice& inner) : inner_(inner) {}
    void show(const uint8_t* cells, int columns, int cursor_col, int cursor_row) override {
        inner_.show(cells, columns, cursor_col, cursor_row);
    }
    KeyStroke read_key() override { return inner_.read_key(); }
    void tone(unsigned hz) override { inner_.tone(hz); }
    void tone_off() override { inner_.tone_off(); }
    void delay(unsigned ms) override { inner_.delay(ms); }
    uint64_t now_ms() override { return inner_.now_ms(); }

  protected:
    HeadlessDevice& inner_;
};

class HeadlessTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Keys as getkey gives them: below 256 a character code (its scan code
    // from the US layout), from 256 on a key without one (256 + scan code).
    void keys(std::initializer_list<int> codes);
    // Each character of text as a key, then Enter when enter is set.
    void type(const std::string& text, bool enter = false);
    // An edit buffer of capacity bytes holding data_len bytes of pattern.
    void give_buffer(int32_t capacity, int32_t data_len);
    // The same, ending right before a page that cannot be touched, so any
    // access past the buffer faults.
    void give_guarded_buffer(int32_t capacity, int32_t data_len);

    uint8_t ch_at(int col, int row) const;
    uint8_t attr_at(int col, int row) const;
    // One row of the screen as text (see screen_glyph), columns from..to inclusive.
    std::string row_text(int row, int from = 0, int to = 79) const;
    // The whole screen, 25 rows joined by line ends.
    std::string screen_text() const;

    HeadlessDevice dev;

  private:
    void drop_buffer();
    uint8_t* guarded_base_ = nullptr;
    size_t guarded_span_ = 0;
};

// A screen cell as a golden-screen character: ASCII as it is, the window
// borders as = | +, the page's square and bullet as # and *, the rest '.'.
char screen_glyph(uint8_t ch);

// The whole screen as it stands, 25 rows of screen_glyph joined by line ends.
std::string screen_as_text();

// The US-layout scan code of a character (0 when it has none).
uint8_t scan_of(int ch);
