// The state of the byte hash on Linux: 32 lanes of 64 bits, one for each
// 64-bit word of a 256-byte block, so that the steps of a block do not wait
// on each other; the bytes of a block not yet whole; and the length so far.
#pragma once
#include <cstdint>

using ByteHashValue = uint64_t;

struct ByteHash {
    uint64_t lane[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                         17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    uint8_t block[sizeof lane];
    int32_t waiting = 0;
    uint64_t length = 0;
};

// Whether the hash takes four lanes a step with AVX2, where the processor
// has it, or two with SSE2; both give the same values. AVX2 is taken by
// default; returns whether it is used now.
bool byte_hash_wide_vectors(bool wanted);
