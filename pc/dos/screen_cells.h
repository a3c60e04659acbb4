// The screen's cells on DOS: the colour text memory itself, at B800:0000.
#pragma once
#include "far_pointer.h"

inline constexpr HugePtr screen_cells = HugePtr::at(0xB800, 0);
