// The real binary in an 80 x 25 tmux pane: the help text of the build found
// from another directory.
#include "testing/scenario_steps.h"
#include "testing/temp_dir.h"
#include "testing/test_programs.h"
#include "testing/tmux_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
// A build that is not installed, started in a directory without a help
// file, shows the help text of its own tree.
TEST(ToolsEndToEnd, HelpOfTheBuildFromAnotherDirectory) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    const TempDir scratch("trelvox-e2e-help");
    const fs::path dir = scratch.path;
    TmuxSession pane("sh -c \"cd " + dir.string() + " && exec " + trelvox_binary + "\"",
                     "LANG=C.UTF-8 TERM=xterm-256color");
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for("Press any key to continue"));
    pane.send(" ", true);
    ASSERT_TRUE(pane.wait_gone("Press any key"));
    expect_help_screen_2(pane);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    quit_trelvox(pane);
}
} // namespace
