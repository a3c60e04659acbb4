// The state of the byte hash on Linux: eight 64-bit lanes, so that the
// multiplications of one 64-byte block do not wait on each other.
#pragma once
#include <cstdint>

using ByteHashValue = uint64_t;

struct ByteHash {
    uint64_t lane[8] = {1, 2, 3, 4, 5, 6, 7, 8};
};
