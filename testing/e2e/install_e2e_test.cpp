// An installed tree: cmake --install into a scratch prefix puts both
// programs, the help text and the man pages where a Linux user looks for
// them, and trelvox finds its help from any directory.
#include "testing/scenario_steps.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Installs the build once for the whole suite into a scratch prefix, and each test then looks at
// that one tree: the files present, the man pages as rendered text, and the program started from
// another directory. The shell commands run through a pipe that collects their standard output, so
// error text is seen only where the command redirects it. The install's outcome and output stay in
// static members, which each test checks before anything else.
std::string run_out(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose gives a wait status, not the plain exit code: on Linux an exit with 1 arrives as 256.
    // Compare it with 0 only.
    int s = pclose(p);
    if (status != nullptr) *status = s;
    return out;
}

class InstallTest : public ::testing::Test {
  protected:
    // Runs once, before the first test. A failed install is only recorded here, and each test then
    // fails with the log as its message.
    static void SetUpTestSuite() {
        scratch = std::make_unique<TempDir>("trelvox-install");
        root = scratch->path;
        int status;
        log = run_out("cmake --install " TRELVOX_BUILD_DIR " --prefix " + (root / "usr").string() +
                          " 2>&1",
                      &status);
        installed = status == 0;
    }
    static void TearDownTestSuite() { scratch.reset(); }
    static inline std::unique_ptr<TempDir> scratch;
    static inline fs::path root;
    static inline std::string log;
    static inline bool installed = false;
};

TEST_F(InstallTest, FilesWhereAUserExpectsThem) {
    ASSERT_TRUE(installed) << log;
    // EXPECT rather than ASSERT, so one run names every missing file.
    for (const char* f : {"bin/trelvox", "bin/rootsort", "share/trelvox/tvhelp.txt",
                          "share/man/man1/trelvox.1.gz", "share/man/man1/rootsort.1.gz",
                          "share/doc/trelvox/copyright", "share/doc/trelvox/changelog.gz"})
        EXPECT_TRUE(fs::exists(root / "usr" / f)) << f;
}

TEST_F(InstallTest, ManPagesRead) {
    ASSERT_TRUE(installed) << log;
    if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "no man here";
    for (const char* page : {"trelvox", "rootsort"}) {
        int status;
        // Overstrikes taken out, and the line ends and the blanks man spreads a
        // justified line with made one blank, so a phrase is found across lines.
        std::string text = run_out("MANWIDTH=80 man -l " +
                                       (root / "usr/share/man/man1" / (std::string(page) + ".1.gz")).string() +
                                       " 2>&1 | sed 's/.\x08//g' | tr -s ' \n' '  '",
                                   &status);
        EXPECT_EQ(status, 0) << page;
        EXPECT_NE(text.find("NAME"), std::string::npos) << text;
        EXPECT_NE(text.find(page), std::string::npos) << text;
        EXPECT_NE(text.find("DRIVE_A"), std::string::npos) << page;
        EXPECT_NE(text.find("Under the MIT licence"), std::string::npos) << page;
    }
}

TEST_F(InstallTest, HelpFoundFromAnotherDirectory) {
    ASSERT_TRUE(installed) << log;
    if (!tmux_available()) GTEST_SKIP() << "needs tmux";
    // Beside usr, not inside it, so the working directory holds no installed help text.
    fs::path elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);
    // exec puts trelvox in the shell's place, so the pane's process is the program itself.
    TmuxSession pane("sh -c 'cd " + elsewhere.string() + " && exec " +
                         (root / "usr/bin/trelvox").string() + "'",
                     "LANG=C.UTF-8 TERM=xterm-256color");
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for("Press any key to continue"));
    pane.press(' ');
    ASSERT_TRUE(pane.wait_gone("Press any key"));
    expect_help_screen_2(pane);
    // A fatal assertion in a helper returns from the helper alone; this check ends the test too.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    quit_trelvox(pane);
}
} // namespace
