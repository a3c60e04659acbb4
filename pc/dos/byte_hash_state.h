// The state of the byte hash in real mode: one 32-bit lane, which the 386
// multiplies in one instruction.
#pragma once
#include <cstdint>

using ByteHashValue = uint32_t;

struct ByteHash {
    uint32_t lane = 1;
};
