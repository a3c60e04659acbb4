// ./scripts/run-dos.sh as a newcomer meets it: started in an 80 x 25 tmux
// pane, it builds the DOS programs and boots FreeDOS in QEMU's text display
// there, at a prompt on C:\ with the programs on the path and the sample
// floppy in B:, where the README's DOS examples of TRELVOX load their
// ranges. The screen says how to leave: QEMU's monitor (Alt+2, then quit)
// ends it.
#include "testing/dos/dos_machine.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(RunDosScript, BootsToAPromptWhereTrelvoxRuns) {
    const std::string reason = dos_machine_unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (find_tool("clang").empty()) GTEST_SKIP() << "clang is not installed (it builds the DOS programs)";
    TempDir images("run-dos");
    TmuxSession pane(std::string("cd ") + TRELVOX_SOURCE_DIR + " && ./scripts/run-dos.sh " + images.path,
                     "TRELVOX_FREEDOS_IMAGE='" + freedos_image_path() + "'");
    ASSERT_TRUE(pane.started());
    // The build when nothing is built yet, then the boot.
    ASSERT_TRUE(pane.wait_for("C:\\>", 180000));
    // The way out, said on the DOS screen.
    EXPECT_TRUE(pane.wait_for("To leave: Alt+2 (or Esc then 2) for the QEMU monitor, then type quit.", 1000));

    // From another directory, TRELVOX comes from the path; its splash.
    pane.type("MD WORK");
    pane.press(K_ENTER);
    pane.type("CD WORK");
    pane.press(K_ENTER);
    ASSERT_TRUE(pane.wait_for("C:\\WORK>", 20000));
    pane.type("CD \\");
    pane.press(K_ENTER);
    pane.type("CLS");
    pane.press(K_ENTER);
    ASSERT_TRUE(pane.wait_gone("WORK", 20000));
    pane.type("TRELVOX");
    pane.press(K_ENTER);
    ASSERT_TRUE(pane.wait_for("Press any key to continue", 20000));
    EXPECT_TRUE(pane.wait_for("Version 1.0.0", 1000));
    pane.press(' ');
    ASSERT_TRUE(pane.wait_gone("Press any key to continue", 20000));
    pane.press('q');
    ASSERT_TRUE(pane.wait_for("Are you sure you want to quit (Y/N) :", 20000));
    pane.press('y');
    ASSERT_TRUE(pane.wait_gone("Are you sure", 20000));

    // The sample floppy in B:, its boot sector on the first page.
    pane.type("CLS");
    pane.press(K_ENTER);
    pane.type("TRELVOX B 0 16896");
    pane.press(K_ENTER);
    ASSERT_TRUE(pane.wait_for("TRELVOX    FAT12", 30000));
    EXPECT_TRUE(pane.wait_for("mkfs.fat", 1000));
    EXPECT_EQ(pane.capture_text().find("Error"), std::string::npos) << pane.capture_text();
    pane.press('q');
    ASSERT_TRUE(pane.wait_for("Are you sure you want to quit (Y/N) :", 20000));
    pane.press('y');
    ASSERT_TRUE(pane.wait_gone("Are you sure", 20000));

    // Each of the README's DOS examples of TRELVOX loads its range.
    std::ifstream readme(std::string(TRELVOX_SOURCE_DIR) + "/README.md");
    int examples = 0;
    for (std::string line; std::getline(readme, line);) {
        const std::string prompt = "    C:\\> ";
        if (line.rfind(prompt + "TRELVOX ", 0) != 0) continue;
        const std::string command = line.substr(prompt.size());
        examples++;
        pane.type("CLS");
        pane.press(K_ENTER);
        ASSERT_TRUE(pane.wait_gone("CLS", 20000));
        pane.type(command);
        pane.press(K_ENTER);
        ASSERT_TRUE(pane.wait_gone("C:\\>", 60000)) << command << "\n" << pane.capture_text();
        pane.press('q');
        ASSERT_TRUE(pane.wait_for("Are you sure you want to quit (Y/N) :", 60000))
            << command << "\n" << pane.capture_text();
        const std::string page = pane.capture_text();
        EXPECT_EQ(page.find("Not enough memory"), std::string::npos) << command << "\n" << page;
        EXPECT_EQ(page.find("Error"), std::string::npos) << command << "\n" << page;
        pane.press('y');
        ASSERT_TRUE(pane.wait_for("C:\\>", 20000));
    }
    EXPECT_GE(examples, 2);

    // Alt+2, as the terminal sends it (Esc and 2 at once): QEMU's monitor,
    // where quit ends the script.
    pane.send_bytes("\x1b" "2");
    ASSERT_TRUE(pane.wait_for("(qemu)", 20000));
    pane.type("quit");
    pane.press(K_ENTER);
    ASSERT_TRUE(pane.wait_exit(20000)) << pane.capture_text();
    EXPECT_EQ(pane.exit_status(), 0);
}

} // namespace
