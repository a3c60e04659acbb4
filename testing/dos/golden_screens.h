// Golden screens for the DOS tests, drawn by the program's own rooms over
// the headless device of the Linux build: what the same step shows there is
// what video memory must hold under DOS, cell for cell.
#pragma once
#include <cstdint>
#include <vector>

// Start-up without a range: the splash over the cleared screen.
std::vector<uint8_t> golden_splash();
// The first page of a buffer holding data, as a load of it leaves the screen.
std::vector<uint8_t> golden_page(const std::vector<uint8_t>& data);
