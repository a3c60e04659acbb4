// The cells of the colour text screen on Linux, which the console device shows.
#include "pc/screen_memory.h"

uint8_t screen_cells[4000];
