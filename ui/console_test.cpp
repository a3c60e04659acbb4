// The console services over the headless device: the character read and the
// scan code it holds back, rectangles moved over themselves, and how often
// long work shows the screen by the device's clock.
#include "ui/console.h"

#include "testing/headless_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ConsoleTest : public HeadlessTest {};

// Every cell of row r (1-based) gets the character 'A' + (column - 1) % 26
// and the attribute r.
void letter_rows() {
    for (int r = 1; r <= 25; r++)
        for (int c = 1; c <= 80; c++) {
            screen_cells[((r - 1) * 80 + c - 1) * 2] = static_cast<uint8_t>('A' + (c - 1) % 26);
            screen_cells[((r - 1) * 80 + c - 1) * 2 + 1] = static_cast<uint8_t>(r);
        }
}

std::string row_chars(int row, int from, int to) {
    std::string s;
    for (int c = from; c <= to; c++) s += static_cast<char>(screen_cells[((row - 1) * 80 + c - 1) * 2]);
    return s;
}

TEST_F(ConsoleTest, TheCharacterReadHoldsBackTheScanCodeOfAKeyWithoutACharacter) {
    keys({'a', 256 + 0x48, 'b'}); // a, Up, b
    EXPECT_EQ(con_getch(), 'a');
    EXPECT_EQ(con_getch(), 0);
    EXPECT_EQ(console.pending_scan, 0x48);
    // The held-back code is given without waiting: the script still holds b.
    EXPECT_EQ(con_getch(), 0x48);
    EXPECT_EQ(console.pending_scan, -1);
    EXPECT_EQ(con_getch(), 'b');
    EXPECT_TRUE(dev.keys.empty());
}

TEST_F(ConsoleTest, TheOneKeyReadDropsTheHeldBackScanCode) {
    keys({256 + 0x3B, 'y'}); // F1, y
    EXPECT_EQ(con_getch_key(), 0);
    EXPECT_EQ(console.pending_scan, -1);
    EXPECT_EQ(con_getch_key(), 'y');
}

struct Move {
    const char* name;
    int left, top, right, bottom, dest_left, dest_top;
};

// Each move of a rectangle onto a place that overlaps it must give the
// picture that a copy through a spare buffer gives.
class ConsoleMoveTest : public HeadlessTest, public ::testing::WithParamInterface<Move> {};

TEST_P(ConsoleMoveTest, AnOverlappingMoveCopiesTheRectangleAsItWas) {
    const Move m = GetParam();
    letter_rows();
    const int width = m.right - m.left + 1, height = m.bottom - m.top + 1;
    std::vector<uint8_t> want(screen_cells, screen_cells + 4000);
    std::vector<uint8_t> before = want;
    for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++)
            for (int b = 0; b < 2; b++)
                want[((m.dest_top - 1 + r) * 80 + m.dest_left - 1 + c) * 2 + b] =
                    before[((m.top - 1 + r) * 80 + m.left - 1 + c) * 2 + b];

    ASSERT_TRUE(con_move_rect(m.left, m.top, m.right, m.bottom, m.dest_left, m.dest_top));
    EXPECT_EQ(std::vector<uint8_t>(screen_cells, screen_cells + 4000), want) << m.name;
}

INSTANTIATE_TEST_SUITE_P(Overlaps, ConsoleMoveTest,
                         ::testing::Values(Move{"one row down", 5, 5, 30, 15, 5, 6},
                                           Move{"one row up", 5, 5, 30, 15, 5, 4},
                                           Move{"right on its own rows", 5, 5, 30, 15, 8, 5},
                                           Move{"left on its own rows", 5, 5, 30, 15, 2, 5},
                                           Move{"down and right", 1, 1, 79, 24, 2, 2},
                                           Move{"up and left", 2, 2, 80, 25, 1, 1},
                                           Move{"down and left", 10, 3, 40, 18, 3, 9}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

TEST_F(ConsoleTest, AMoveThatWouldLeaveTheScreenMovesNothing) {
    letter_rows();
    std::vector<uint8_t> before(screen_cells, screen_cells + 4000);
    EXPECT_FALSE(con_move_rect(1, 1, 10, 10, 75, 1));  // past the right edge
    EXPECT_FALSE(con_move_rect(1, 20, 10, 25, 1, 21)); // past the bottom
    EXPECT_FALSE(con_move_rect(10, 1, 5, 1, 1, 1));    // reversed
    EXPECT_EQ(std::vector<uint8_t>(screen_cells, screen_cells + 4000), before);
    EXPECT_EQ(row_chars(1, 1, 5), "ABCDE");
}

TEST_F(ConsoleTest, LongWorkShowsTheScreenAtMostEveryFortyMillisecondsOfTheDevicesClock) {
    con_show();
    const int first = dev.shows;
    // Within the interval nothing more is shown, however often it is asked.
    for (uint64_t t = 1; t < 40; t++) {
        dev.clock_ms = t;
        con_progress();
    }
    EXPECT_EQ(dev.shows, first);
    dev.clock_ms = 40;
    con_progress();
    EXPECT_EQ(dev.shows, first + 1);
    // The next interval counts from that show, not from the first.
    dev.clock_ms = 79;
    con_progress();
    EXPECT_EQ(dev.shows, first + 1);
    dev.clock_ms = 80;
    con_progress();
    EXPECT_EQ(dev.shows, first + 2);
    // A show of its own starts the interval again.
    dev.clock_ms = 100;
    con_show();
    dev.clock_ms = 139;
    con_progress();
    EXPECT_EQ(dev.shows, first + 3);
}

TEST_F(ConsoleTest, AKeyReadAndADelayShowTheScreenFirst) {
    keys({'k'});
    const int before = dev.shows;
    con_putch('Z');
    con_read_key();
    EXPECT_EQ(dev.shows, before + 1);
    EXPECT_EQ(dev.last_cells[0], 'Z');
    con_delay(10);
    EXPECT_EQ(dev.shows, before + 2);
    EXPECT_EQ(dev.delays.back(), 10u);
}

} // namespace
