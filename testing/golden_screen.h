// Golden 80 x 25 screens: the whole screen a test expects, kept as two text
// files under testing/golden/ (the format is in testing/golden/README.md) and
// compared cell by cell, characters and attributes, the way tmux's own tests
// compare a captured pane with the one they expect.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

// A whole screen as the program keeps it: 80 x 25 cells, row after row, a
// character byte and an attribute byte each.
using ScreenCells = std::array<uint8_t, 4000>;

// The screen as it stands now.
ScreenCells screen_now();

// The two files of a screen: 25 rows of 80 glyphs, and 25 rows of 80
// attributes as two hex digits each.
std::string golden_glyph_rows(const uint8_t* cells);
std::string golden_attribute_rows(const uint8_t* cells);

// Whether cells are the golden screen `name` (testing/golden/<name>.txt and
// .attr). On a difference the message shows each row that differs, the one
// expected above the one found, with a mark under each cell that differs.
// After golden_regenerate(true) the files are written from cells instead.
::testing::AssertionResult matches_golden(const std::string& name, const uint8_t* cells);
inline ::testing::AssertionResult matches_golden(const std::string& name,
                                                 const ScreenCells& cells) {
    return matches_golden(name, cells.data());
}

// Whether two whole screens (4000 bytes each) hold the same cells, with
// the same row diff as matches_golden on a difference: for screens a test
// works out itself, such as a page over data it made.
::testing::AssertionResult same_screen(const uint8_t* found, const uint8_t* want);

// Set by the test program's --regen-golden option.
void golden_regenerate(bool on);
