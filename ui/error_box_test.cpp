// The error box and the critical-error handler.
#include "ui/error_box.h"

#include "pc/crit_hook.h"
#include "pc/linux/stand_in.h"
#include "testing/golden_screen.h"
#include "testing/headless_fixture.h"
#include "testing/key_wait.h"
#include "ui/console.h"
#include "ui/crit_error.h"
#include "ui/window_stack.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {
class ErrorBoxTest : public HeadlessTest {
  protected:
    // The 4000 bytes are 80 x 25 cells of a character and an attribute each, so comparing two
    // snapshots also catches a wrong colour.
    std::vector<uint8_t> snapshot() const { return {screen_cells, screen_cells + 4000}; }
};

TEST_F(ErrorBoxTest, MessageFillsRowTwoAndBeeps) {
    // The box waits for a key before it closes, so its cells are examined while it is still open.
    // With its two leading spaces this message is exactly 40 characters, the full interior width.
    const KeyWait wait = run_until_key_wait([] { error_box("Cannot increase file size with TRELVOX"); });
    // The text starts with a newline, which leaves the first interior row blank.
    EXPECT_EQ(row_text(10, 20, 59), std::string(40, ' '));
    EXPECT_EQ(row_text(11, 20, 59), "  TRELVOX error:                        ");
    EXPECT_EQ(row_text(12, 20, 59), "  Cannot increase file size with TRELVOX");
    EXPECT_EQ(row_text(13, 20, 59), std::string(40, ' '));
    EXPECT_EQ(attr_at(20, 10), 0x4E);
    // The border lies one cell outside the interior at 20, 10, which puts its top-left corner at
    // 19, 9.
    EXPECT_EQ(ch_at(19, 9), 201);
    // 50 Hz for 500 ms, then silence.
    ASSERT_EQ(dev.tones.size(), 2u);
    EXPECT_EQ(dev.tones[0].hz, 50u);
    EXPECT_EQ(dev.tones[1].hz, 0u);
    EXPECT_EQ(dev.tones[1].ms_before, 500u);
    EXPECT_TRUE(matches_golden("error_box", wait.screen));
}

TEST_F(ErrorBoxTest, AnyKeyClosesIt) {
    auto before = snapshot();
    // A plain character, a key without one (256 plus its scan code) and Esc. The second would
    // leave its scan code pending if the box used con_getch.
    for (int key : {int('x'), 256 + 0x3B, 27}) {
        keys({key});
        error_box("String not found");
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(ws.win_top, -1);
        EXPECT_EQ(console.pending_scan, -1) << "the whole key is used up";
    }
}

class CritErrorTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // Tests that go through crit_hook_raise reach the handler only once it is installed;
        // direct calls do not depend on this.
        crit_error_install();
    }
};

TEST_F(CritErrorTest, DiskMessageThenTheQuestion) {
    // Bit 15 is clear, so the low byte picks the drive: 'A' + 0 is A.
    const KeyWait wait = run_until_key_wait([] { crit_error_handler(2, 0x0000, nullptr); });
    EXPECT_EQ(row_text(10, 10, 69).substr(0, 26), "Disk error 2 on drive A:  ");
    EXPECT_EQ(row_text(11, 10, 69).substr(0, 23), "Retry or Abort (R/A) ? ");
    EXPECT_EQ(attr_at(10, 10), 0x4E);
    EXPECT_EQ(dev.tones.at(0).hz, 50u);
    EXPECT_TRUE(matches_golden("critical_error", wait.screen));
}

TEST_F(CritErrorTest, DeviceMessageWheneverBitFifteenIsSet) {
    // With bit 15 set the low byte, here 3, is not turned into a drive letter.
    run_until_key_wait([] { crit_error_handler(11, 0x8003, nullptr); });
    EXPECT_EQ(row_text(10, 10, 69).substr(0, 16), "Device error 11 ");
}

TEST_F(CritErrorTest, OnlyRAndAAnswer) {
    // Insert's scan code is 'R' and F7's is 'A': whole keys are read, so neither answers.
    keys({'x', 13, 27, 256 + 0x52, 256 + 0x41, 'r'});
    EXPECT_EQ(crit_error_handler(2, 1, nullptr), 1);
    // An empty queue shows that the five wrong keys were consumed before 'r' ended the loop.
    EXPECT_TRUE(dev.keys.empty());
    keys({'R'});
    EXPECT_EQ(crit_error_handler(2, 1, nullptr), 1);
    EXPECT_EQ(ws.win_top, -1);
}

TEST_F(CritErrorTest, AbortFailsTheOperationWithErrorTwo) {
    for (int key : {int('a'), int('A')}) {
        keys({key});
        // Cleared on each pass, so the 2 left by the first key cannot satisfy the check for the
        // second.
        errno = 0;
        EXPECT_FALSE(crit_hook_raise(CRIT_NOT_READY, crit_disk_device(0)));
        EXPECT_EQ(errno, 2);
        EXPECT_STREQ(std::strerror(errno), "No such file or directory");
    }
}

TEST_F(CritErrorTest, RetryAsksAgainOnTheNextFailure) {
    // One answer for each raise: 'r' ends the first question, 'a' the second.
    keys({'r', 'a'});
    EXPECT_TRUE(crit_hook_raise(CRIT_NOT_READY, 0));
    EXPECT_FALSE(crit_hook_raise(CRIT_NOT_READY, 0));
    EXPECT_EQ(errno, 2);
}

TEST_F(CritErrorTest, OpensOverAnOpenDialogAndLeavesTheStackAsItWas) {
    win_open(10, 5, 60, 15, 0x17, 1, " Dialog ");
    std::vector<uint8_t> before(screen_cells, screen_cells + 4000);
    keys({'r'});
    EXPECT_TRUE(crit_hook_raise(CRIT_WRITE_PROTECT, 0));
    EXPECT_EQ(ws.win_top, 0);
    EXPECT_EQ(std::vector<uint8_t>(screen_cells, screen_cells + 4000), before);
    // Closing the error window sets the dialog's attribute again, so later text does not come out
    // in 0x4E.
    EXPECT_EQ(con_query().attr, 0x17);
    win_close();
}
} // namespace
