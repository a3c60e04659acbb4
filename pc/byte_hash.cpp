// The byte hash on Linux: eight lanes over eight bytes each, so that the
// multiplications of one block do not wait on each other, each step a
// multiplication and a rotation that carries every bit of the word into
// every bit of its lane; the bytes after the last whole block go one by one
// into the first lane. Pieces of a multiple of 64 bytes therefore hash as
// the bytes would in one piece. Each step is one-to-one in the lane for a
// given word and in the word for a given lane, so a change of one byte always
// reaches the value; two different runs of bytes of a 64 MB buffer meet by
// chance about once in 2^64.
#include "pc/byte_hash.h"

#include <cstring>

namespace {

constexpr int hash_lanes = 8;
constexpr uint64_t hash_prime = 0x9E3779B185EBCA87ull;

uint64_t hash_step(uint64_t lane, uint64_t word) {
    const uint64_t m = (lane ^ word) * hash_prime;
    return m << 31 | m >> 33;
}

} // namespace

void hash_add(ByteHash& h, const uint8_t* p, int32_t count) {
    // The lanes in locals of their own, and the block's steps written out,
    // so that they stay in registers.
    uint64_t lane[hash_lanes];
    std::memcpy(lane, h.lane, sizeof lane);
    int32_t i = 0;
    for (; i + 8 * hash_lanes <= count; i += 8 * hash_lanes) {
        uint64_t word[hash_lanes];
        std::memcpy(word, p + i, sizeof word);
#pragma GCC unroll 8
        for (int k = 0; k < hash_lanes; k++) lane[k] = hash_step(lane[k], word[k]);
    }
    for (; i < count; i++) lane[0] = hash_step(lane[0], p[i]);
    std::memcpy(h.lane, lane, sizeof lane);
}

uint64_t hash_value(const ByteHash& h) {
    uint64_t v = 0;
    for (uint64_t lane : h.lane) v = hash_step(v, lane);
    return v;
}

uint64_t hash_of(const uint8_t* p, int32_t count) {
    ByteHash h;
    hash_add(h, p, count);
    return hash_value(h);
}
