// TRELVOX /? at the DOS prompt: the usage on standard output, in DOS's own
// words and line ends, ERRORLEVEL 0, and no editor started.
#include "testing/dos/dos_fixture.h"

#include <string>
#include <vector>

namespace {

// Boots a DOS machine whose batch file sends the output of TRELVOX /? to USAGE.TXT, then judges
// the run by the screen and by that file, copied out of the disk image once the machine is down.
TEST_F(DosTest, SlashQuestionMarkPrintsTheUsage) {
    // IF ERRORLEVEL 1 holds for 1 and above, so the mark stands for any nonzero code; ECHO OFF
    // keeps the command's own text off the screen.
    make_c_drive({"TRELVOX.COM"}, {"@ECHO OFF", "TRELVOX /? > USAGE.TXT", "IF ERRORLEVEL 1 ECHO STATUS-NOT-0",
                                   "ECHO DONE-MARK"});
    ASSERT_FALSE(HasFatalFailure());
    boot();
    ASSERT_TRUE(machine->wait_for("DONE-MARK"));
    const std::string screen = machine->text();
    shut_down();
    EXPECT_EQ(screen.find("STATUS-NOT-0"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("T R E L V O X"), std::string::npos) << screen;

    const std::string host = dir + "/usage.txt";
    ASSERT_EQ(mtools("mcopy", mtools_image(hard_disk, true), "-n ::USAGE.TXT '" + host + "'"), 0);
    const std::vector<uint8_t> bytes = file_bytes(host);
    const std::string usage(bytes.begin(), bytes.end());
    // rfind from position 0 matches only at the start.
    EXPECT_EQ(usage.rfind("Usage: TRELVOX [drive start length]\r\n       TRELVOX /?\r\n", 0), 0u) << usage;
    EXPECT_NE(usage.find("TVHELP.TXT"), std::string::npos) << usage;
    EXPECT_EQ(usage.find("--help"), std::string::npos) << usage;
    for (size_t i = 0; i < usage.size(); i++)
        if (usage[i] == '\n') {
            ASSERT_TRUE(i > 0 && usage[i - 1] == '\r') << "a bare line feed at " << i;
        }
}

} // namespace
