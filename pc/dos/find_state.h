// Where a DOS directory search stands: the disk transfer area that find
// first fills and find next reads and updates, 43 bytes of which DOS keeps
// the first 21 for itself.
#pragma once
#include <cstdint>

struct FindSearch {
    uint8_t dta[43];
};
