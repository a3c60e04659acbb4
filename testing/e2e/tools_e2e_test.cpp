// The real binary in an 80 x 25 tmux pane: bytes of a floppy image written
// to a file with a, read back at another place with r, and seen on the page;
// the help text of the build found from another directory.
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
TEST(ToolsEndToEnd, ExportThenImportElsewhere) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    const TempDir scratch("trelvox-e2e-tools");
    const fs::path dir = scratch.path;
    // Eight sectors of dots with a marker at the start.
    std::string image(4096, '.');
    image.replace(0, 10, "HELLOWORLD");
    std::ofstream(dir / "disk.img", std::ios::binary) << image;

    TmuxSession pane("sh -c \"cd " + dir.string() + " && exec " + trelvox_binary + " A 0 4000\"",
                     "LANG=C.UTF-8 TERM=xterm-256color DRIVE_A=" + (dir / "disk.img").string());
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for("HELLOWORLD.....")) << pane.capture_text();

    // Export ten bytes from the start of the page into BIN_FILE.
    pane.send("Home");
    pane.send("a", true);
    ASSERT_TRUE(pane.wait_for("F2 : Change directory")) << pane.capture_text();
    pane.send("Enter");
    ASSERT_TRUE(pane.wait_for("Enter number of bytes to write")) << pane.capture_text();
    pane.send("10", true);
    pane.send("Enter");
    ASSERT_TRUE(pane.wait_gone("Write bit")) << pane.capture_text();
    std::ifstream in(dir / "BIN_FILE", std::ios::binary);
    std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(written, "HELLOWORLD");

    // Import them at row 2, column 5.
    pane.send("Down");
    pane.send("Down");
    for (int i = 0; i < 5; i++) pane.send("Right");
    pane.send("r", true);
    ASSERT_TRUE(pane.wait_for("F2 : Change directory")) << pane.capture_text();
    // The new file is in the list, in the box on rows 7 to 16.
    {
        auto shown = pane.capture();
        bool listed = false;
        for (size_t r = 7; r <= 16 && r < shown.size(); r++) listed |= shown[r].find("BIN_FILE") != std::string::npos;
        EXPECT_TRUE(listed) << pane.capture_text();
    }
    pane.send("Enter");
    ASSERT_TRUE(pane.wait_for("Enter length of file to load")) << pane.capture_text();
    pane.send("10", true);
    pane.send("Enter");
    ASSERT_TRUE(pane.wait_gone("Read bit")) << pane.capture_text();
    ASSERT_TRUE(pane.wait_for(".....HELLOWORLD.....")) << pane.capture_text();
    auto rows = pane.capture();
    ASSERT_GE(rows.size(), 25u);
    EXPECT_EQ(rows[0].substr(0, 15), "HELLOWORLD.....");
    EXPECT_EQ(rows[1], std::string(80, '.'));
    EXPECT_EQ(rows[2].substr(0, 20), ".....HELLOWORLD.....");

    quit_trelvox(pane);
}

// A build that is not installed, started in a directory without a help
// file, shows the help text of its own tree.
TEST(ToolsEndToEnd, HelpOfTheBuildFromAnotherDirectory) {
    if (!tmux_available() || !have_binary()) GTEST_SKIP() << "needs tmux and the trelvox binary";
    const TempDir scratch("trelvox-e2e-help");
    const fs::path dir = scratch.path;
    TmuxSession pane("sh -c \"cd " + dir.string() + " && exec " + trelvox_binary + "\"",
                     "LANG=C.UTF-8 TERM=xterm-256color");
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for("Press any key to continue")) << pane.capture_text();
    pane.send(" ", true);
    ASSERT_TRUE(pane.wait_gone("Press any key"));
    expect_help_screen_2(pane);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    quit_trelvox(pane);
}
} // namespace
