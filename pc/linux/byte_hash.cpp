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

uint64_t word_at(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

} // namespace

void hash_add(ByteHash& h, const uint8_t* p, int32_t count) {
    // The lanes in locals of their own, and the block's steps written out,
    // so that they stay in registers; each word loaded on its own, as a copy
    // of the whole block would go through memory.
    uint64_t l0 = h.lane[0], l1 = h.lane[1], l2 = h.lane[2], l3 = h.lane[3];
    uint64_t l4 = h.lane[4], l5 = h.lane[5], l6 = h.lane[6], l7 = h.lane[7];
    int32_t i = 0;
    for (; i + 8 * hash_lanes <= count; i += 8 * hash_lanes) {
        const uint8_t* b = p + i;
        l0 = hash_step(l0, word_at(b));
        l1 = hash_step(l1, word_at(b + 8));
        l2 = hash_step(l2, word_at(b + 16));
        l3 = hash_step(l3, word_at(b + 24));
        l4 = hash_step(l4, word_at(b + 32));
        l5 = hash_step(l5, word_at(b + 40));
        l6 = hash_step(l6, word_at(b + 48));
        l7 = hash_step(l7, word_at(b + 56));
    }
    for (; i < count; i++) l0 = hash_step(l0, p[i]);
    h.lane[0] = l0, h.lane[1] = l1, h.lane[2] = l2, h.lane[3] = l3;
    h.lane[4] = l4, h.lane[5] = l5, h.lane[6] = l6, h.lane[7] = l7;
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
