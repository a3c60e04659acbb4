// Typing into an empty buffer through the real program in a terminal.
#include "testing/test_programs.h"
#include "testing/tmux_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string pane_row(const TmuxSession& s, size_t row) {
    auto rows = s.capture();
    return row < rows.size() ? rows[row] : std::string();
}

TEST(EditEndToEnd, TypingIntoAnEmptyBufferIsRefusedEachTime) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";

    TmuxSession s(trelvox_binary, "LANG=C.UTF-8");
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for("Press any key")) << s.capture_text();
    s.press(' ');
    ASSERT_TRUE(s.wait_gone("Press any key"));

    // With no data every typed byte is refused, with a message that takes a
    // key; the data stays empty, so the page keeps its filler.
    s.press('x');
    for (const char c : {'a', 'b'}) {
        s.press(c);
        ASSERT_TRUE(s.wait_for("Cannot increase file size with TRELVOX")) << s.capture_text();
        s.press('k');
        ASSERT_TRUE(s.wait_gone("Cannot increase file size"));
    }
    s.press(K_ENTER);
    // A stamp with Space is refused the same way.
    s.press(' ');
    ASSERT_TRUE(s.wait_for("Cannot increase file size")) << s.capture_text();
    s.press('k');
    ASSERT_TRUE(s.wait_gone("Cannot increase file size"));
    // Home draws the page: filler from its first cell on.
    s.press(K_HOME);
    ASSERT_TRUE(s.wait_for(std::string(80, '-'))) << s.capture_text();
    EXPECT_EQ(pane_row(s, 0), std::string(80, '-')) << s.capture_text();
    quit_trelvox(s);
}
} // namespace
