// TRELVOX.COM on the screens DOS users set beside the 25-line one: the
// program draws its 25 rows and gives the screen back with the cursor, and so
// the prompt, on the row where it found it, also past row 25.
#include "testing/dos/dos_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The 80 x 50 screen as a screen driver: its 8000 bytes of cells and 50
// rows, read from the same machine, whose keys it presses.
class TallScreen : public ScreenDriver {
  public:
    explicit TallScreen(DosMachine& m) : m_(m) {}
    void press(int key) override { m_.press(key); }
    void type(const std::string& text) override { m_.type(text); }
    std::vector<uint8_t> cells() override { return m_.memory(0xB8000, 8000); }
    std::vector<std::string> rows() override {
        const std::vector<uint8_t> all = cells();
        std::vector<std::string> top = glyph_rows(all.data()), bottom = glyph_rows(all.data() + 4000);
        top.insert(top.end(), bottom.begin(), bottom.end());
        return top;
    }
    int patience_ms() const override { return m_.patience_ms(); }

  private:
    DosMachine& m_;
};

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
    TallScreen tall(*machine);
    const auto rows = [&] { return machine->memory(0x484, 1).at(0) + 1; };
    ASSERT_TRUE(tall.wait_for("MODE50"));
    ASSERT_EQ(tall.at(0, 45, 6), "MODE50") << tall.text();
    const std::vector<uint8_t> before = tall.cells();
    ASSERT_EQ(rows(), 50);
    ASSERT_EQ(machine->cursor(), std::make_pair(7, 40));
    machine->press(' ');

    ASSERT_TRUE(machine->wait_for("T R E L V O X"));
    machine->press(' ');
    ASSERT_TRUE(machine->wait_gone("T R E L V O X"));
    machine->press('q');
    ASSERT_TRUE(machine->wait_for("Are you sure you want to quit"));
    machine->press('y');
    ASSERT_TRUE(machine->wait_gone("Are you sure you want to quit"));
    // The wait compares all 8000 bytes; its report shows the top 25 rows, so
    // the whole screen is compared once more.
    EXPECT_TRUE(tall.shows(before));
    EXPECT_TRUE(tall.cells() == before) << tall.text();
    EXPECT_EQ(rows(), 50);

    // The cursor is put back as the program ends, after the screen: the
    // batch file's next line is written where it stands, so it shows where.
    machine->press(' ');
    ASSERT_TRUE(tall.wait_for("DONE-MARK"));
    EXPECT_EQ(tall.at(7, 40, 9), "DONE-MARK") << tall.text();
    shut_down();
}
