// The screen's cells on Linux: an array of ours, shown by the console device.
#pragma once
#include <cstdint>

extern uint8_t screen_cells[4000];
