// The emulated PC's boot: one that does not reach AUTOEXEC.BAT in its time
// is said and made once more, and after the second the machine reports why
// it gave up, with the screen it gave up on. A shell that is not on the boot
// floppy holds FreeDOS before AUTOEXEC.BAT, on every boot.
#include "testing/dos/dos_fixture.h"

#include <string>

namespace {

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

TEST_F(DosTest, BootThatNeverReachesAutoexecIsTriedTwiceAndSaysWhy) {
    setup.autoexec = {"@ECHO OFF", "ECHO PROGRAM-STARTED"};
    setup.config = {"SHELL=A:\\NOSHELL.COM /P"};
    setup.boot_ms = 8000;
    ::testing::internal::CaptureStderr();
    const bool booted = machine->boot(setup);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(booted);
    EXPECT_EQ(count_of(said, "booting it again"), 1u) << said;
    EXPECT_NE(said.find("did not reach AUTOEXEC.BAT within 8 s of boot 1"), std::string::npos) << said;
    EXPECT_NE(machine->error().find("did not reach AUTOEXEC.BAT within 8 s of boot 2"), std::string::npos)
        << machine->error();
    // The screen it gave up on: FreeDOS asking for its shell.
    EXPECT_NE(machine->error().find("NOSHELL"), std::string::npos) << machine->error();
    EXPECT_EQ(machine->error().find("PROGRAM-STARTED"), std::string::npos) << machine->error();
}

} // namespace
