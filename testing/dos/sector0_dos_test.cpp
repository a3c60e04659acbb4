// Sector 0 of a floppy shown twice under FreeDOS: `TRELVOX B -1 1024` holds
// it as sector -1 (read with INT 13h) and as logical sector 0 (INT 25h). An
// edit of the first copy alone reaches the floppy; copies edited
// differently stop the save, which writes nothing.
#include "testing/dos/dos_fixture.h"
#include "testing/dos/golden_screens.h"
#include "testing/golden_screen.h"
#include "testing/scenario_steps.h"

#include <cstring>

namespace {

class SectorZeroDos : public DosTest {
  protected:
    std::string floppy;
    std::vector<uint8_t> original;

    // B: holds a fresh floppy; the batch file loads its sector 0 twice, and
    // the page shows it.
    void start_on_page() {
        floppy = dir + "/b.img";
        ASSERT_EQ(make_floppy(floppy, 1440, "DATA"), "");
        original = file_bytes(floppy);
        make_c_drive({"TRELVOX.COM"},
                     {"@ECHO OFF", "TRELVOX B -1 1024", "ECHO DONE-MARK"});
        if (HasFatalFailure()) return;
        boot(floppy);
        std::vector<uint8_t> twice(1024);
        std::memcpy(twice.data(), original.data(), 512);
        std::memcpy(twice.data() + 512, original.data(), 512);
        ASSERT_TRUE(machine->wait_for_cells(golden_page(twice)))
            << same_screen(machine->screen_cells().data(), golden_page(twice).data());
    }

    void expect_floppy(const std::vector<uint8_t>& want) { expect_floppy_bytes(file_bytes(floppy), want); }
};

// Bytes 3 and 4 of the first copy (the OEM name) edited: they reach sector 0.
TEST_F(SectorZeroDos, EditOfTheFirstCopyReachesTheFloppy) {
    start_on_page();
    if (HasFatalFailure() || IsSkipped()) return;
    for (int i = 0; i < 3; i++) machine->press(K_RIGHT);
    type_over(*machine, "AB");
    ASSERT_NO_FATAL_FAILURE(save_the_range(*machine));
    quit_and_shut_down();
    std::vector<uint8_t> want = original;
    want[3] = 'A';
    want[4] = 'B';
    expect_floppy(want);
}

// Byte 3 edited in both copies, to different letters: the error box, and
// nothing written.
TEST_F(SectorZeroDos, CopiesEditedDifferentlyWriteNothing) {
    start_on_page();
    if (HasFatalFailure() || IsSkipped()) return;
    for (int i = 0; i < 3; i++) machine->press(K_RIGHT);
    type_over(*machine, "A");
    // From byte 4 to byte 515, the second copy's byte 3: six rows down, 31
    // columns right.
    for (int i = 0; i < 6; i++) machine->press(K_DOWN);
    for (int i = 0; i < 31; i++) machine->press(K_RIGHT);
    type_over(*machine, "Z");
    machine->press('w');
    ASSERT_TRUE(machine->wait_for("Sector 0 was changed in both copies"));
    machine->press(' ');
    ASSERT_TRUE(machine->wait_gone("Sector 0 was changed"));
    quit_and_shut_down();
    expect_floppy(original);
}

} // namespace
