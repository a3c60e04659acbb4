// The pages the DOS tests expect over data they make themselves, drawn by
// the program's own rooms over the headless device of the Linux build: what
// the same load shows there is what video memory must hold under DOS, cell
// for cell. Screens that hold no test data (the splash, the error box) are
// the Linux tests' golden files in testing/golden/ instead, compared through
// matches_golden.
#pragma once
#include <cstdint>
#include <vector>

// The first page of a buffer holding data, as a load of it leaves the screen.
std::vector<uint8_t> golden_page(const std::vector<uint8_t>& data);
