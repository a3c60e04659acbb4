// The real binary in an 80 x 25 tmux pane: the terminal's own side of the
// splash, the page and the quit question (the alternate screen, colours as
// escapes, the terminal given back as it was). The windows themselves are
// the shared scenarios'.
#include "testing/test_programs.h"
#include "testing/tmux_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string run_plain(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = pclose(p);
    return out;
}

TEST(FrameEndToEnd, SplashPageQuitQuestionAndTheTerminalGivenBack) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    TmuxSession pane("printf 'shell-before-trelvox\\n'; " + trelvox_binary, "LANG=C.UTF-8 TERM=xterm-256color");
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for("T R E L V O X"));
    // The alternate screen: nothing of the shell's lines shows.
    EXPECT_EQ(pane.capture_text().find("shell-before-trelvox"), std::string::npos);

    pane.press(' ');
    ASSERT_TRUE(pane.wait_gone("T R E L V O X"));
    pane.press(K_HOME);
    // An empty buffer: every cell is the green filler.
    ASSERT_TRUE(pane.wait_for(std::string(80, '-')));
    auto rows = pane.capture();
    for (int r = 0; r < 25; r++) EXPECT_EQ(rows[r], std::string(80, '-')) << r;
    std::string colours = pane.capture_escapes();
    EXPECT_NE(colours.find("\x1b[32m"), std::string::npos) << "the filler is green";

    pane.press('q');
    ASSERT_TRUE(pane.wait_for("Are you sure you want to quit (Y/N) :"));
    pane.press('n');
    ASSERT_TRUE(pane.wait_gone("Are you sure"));
    rows = pane.capture();
    for (int r = 0; r < 25; r++) EXPECT_EQ(rows[r], std::string(80, '-')) << r;

    quit_trelvox(pane);
    ASSERT_TRUE(pane.wait_for("shell-before-trelvox"));
    EXPECT_EQ(pane.capture_text().find("--------"), std::string::npos)
        << "the alternate screen is gone";
}

TEST(FrameEndToEnd, OptionsAndNoTerminal) {
    if (!have_binary()) GTEST_SKIP() << "needs the trelvox binary";
    int status;
    EXPECT_NE(run_plain(trelvox_binary + " --version", &status).find("trelvox 1.0.0"), std::string::npos);
    EXPECT_EQ(status, 0);
    EXPECT_NE(run_plain(trelvox_binary + " --help", &status).find("Usage: trelvox"), std::string::npos);
    EXPECT_EQ(status, 0);
    std::string err = run_plain(trelvox_binary + " A 0 512 </dev/null 2>&1 >/dev/null; echo status=$?", &status);
    EXPECT_EQ(err, "trelvox: needs a terminal\nstatus=1\n");
}
} // namespace
