// One way to drive a real program on a real screen, whichever machine runs
// it: keys pressed in the program's own key codes, text typed, the screen
// read back, and waits on the screen by the clock. A tmux pane and a PC
// emulated by QEMU both drive it, so a scenario that both platforms share is
// written once. A wait that fails carries the screen it gave up on.
#pragma once
#include "core/getkey.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testing {
class AssertionResult;
}

class ScreenDriver {
  public:
    virtual ~ScreenDriver() = default;

    // One key, by its getkey code (K_ENTER, K_PGDN, or a character code).
    virtual void press(int key) = 0;
    // Each character of text as its key.
    virtual void type(const std::string& text) = 0;
    // The 25 rows of the screen as UTF-8, each character the code page 437
    // glyph of its cell (the PC's two other blanks, 0 and 255, as spaces).
    virtual std::vector<std::string> rows() = 0;
    // The 4000 bytes of the screen's cells (character, attribute), or none
    // where the screen gives only its text.
    virtual std::vector<uint8_t> cells() = 0;
    // How long a wait may take on this machine.
    virtual int patience_ms() const = 0;

    // The rows joined by line feeds.
    std::string text();
    // count cells of a row from column col (0-based), as UTF-8.
    std::string at(int col, int row, int count);
    // Waits until the screen shows text, or no longer shows it, for
    // timeout_ms or, without one, the machine's patience.
    ::testing::AssertionResult wait_for(const std::string& text, int timeout_ms = 0);
    ::testing::AssertionResult wait_gone(const std::string& text, int timeout_ms = 0);
    // Waits until the screen is the golden screen `name` of testing/golden/
    // (its characters alone where the screen gives no attributes).
    ::testing::AssertionResult shows_golden(const std::string& name);
    // Waits until the screen holds these 4000 bytes of cells (their
    // characters alone where the screen gives no attributes).
    ::testing::AssertionResult shows(const std::vector<uint8_t>& want);

  private:
    template <class Done> bool poll_screen(Done done, int timeout_ms = 0);
};

// The code of Ctrl with a letter, as getkey gives it (Ctrl+C is 3).
constexpr int ctrl(char letter) { return letter & 0x1F; }

// The rows of a screen of cells as ScreenDriver::rows gives them.
std::vector<std::string> glyph_rows(const uint8_t* cells);
