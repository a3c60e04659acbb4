// TRELVOX.COM on the screens DOS users set beside the 25-line one: the
// program draws its 25 rows and gives the screen back with the cursor, and so
// the prompt, on the row where it found it, also past row 25.
#include "testing/dos/dos_fixture.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

void machine_pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The 80 x 50 screen's 8000 bytes, a character and an attribute a cell.
std::vector<uint8_t> tall_screen(DosMachine& m) { return m.memory(0xB8000, 8000); }

std::string row_text(const std::vector<uint8_t>& cells, int row) {
    std::string s;
    for (int c = 0; c < 80; c++) s += static_cast<char>(cells[(row * 80 + c) * 2]);
    return s;
}

// Waits until two looks, 300 ms apart, see the same 50 rows.
std::vector<uint8_t> settled_tall_screen(DosMachine& m) {
    std::vector<uint8_t> last = tall_screen(m);
    for (int i = 0; i < 50; i++) {
        machine_pause(300);
        std::vector<uint8_t> now = tall_screen(m);
        if (now == last) return now;
        last = now;
    }
    return last;
}

} // namespace

// MODE50.COM sets 80 x 50 and leaves the cursor at column 7 of row 40;
// TRELVOX's splash and quit question come and go, and the screen is the one
// it found, all 50 rows of it, with the cursor where it was and the prompt
// going on from there.
TEST_F(DosTest, FiftyLineScreenKeepsTheCursorRowPastRow25) {
    make_c_drive({"TRELVOX.COM", "MODE50.COM"},
                 {"@ECHO OFF", "MODE50", "PAUSE > NUL", "TRELVOX", "PAUSE > NUL", "ECHO DONE-MARK"});
    ASSERT_FALSE(HasFatalFailure());
    boot();
    const auto rows = [&] { return machine->memory(0x484, 1).at(0) + 1; };
    std::vector<uint8_t> before;
    for (int i = 0; i < 600 && row_text(before = tall_screen(*machine), 45).rfind("MODE50", 0) != 0; i++)
        machine_pause(100);
    ASSERT_EQ(row_text(before, 45).substr(0, 6), "MODE50") << machine->screen_text();
    before = settled_tall_screen(*machine);
    ASSERT_EQ(rows(), 50);
    ASSERT_EQ(machine->cursor(), std::make_pair(7, 40));
    machine->key("spc");

    ASSERT_TRUE(machine->wait_for("T R E L V O X"));
    machine->key("spc");
    ASSERT_TRUE(machine->wait_gone("T R E L V O X"));
    machine->key("q");
    ASSERT_TRUE(machine->wait_for("Are you sure you want to quit"));
    machine->key("y");
    ASSERT_TRUE(machine->wait_gone("Are you sure you want to quit"));
    const std::vector<uint8_t> after = settled_tall_screen(*machine);
    EXPECT_EQ(rows(), 50);
    EXPECT_TRUE(after == before) << "row 45 now: " << row_text(after, 45);
    EXPECT_EQ(machine->cursor(), std::make_pair(7, 40));

    // The batch file's next line is written from there.
    machine->key("spc");
    std::vector<uint8_t> done;
    for (int i = 0; i < 300 && row_text(done = tall_screen(*machine), 40).find("DONE-MARK") == std::string::npos;
         i++)
        machine_pause(100);
    EXPECT_EQ(row_text(done, 40).substr(7, 9), "DONE-MARK") << "row 40: " << row_text(done, 40);
    shut_down();
}
