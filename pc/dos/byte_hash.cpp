// The byte hash in real mode: one 32-bit lane, each four bytes a step of a
// 32-bit multiplication (one instruction on the 386, where a 64-bit one is
// three and their carries) and a rotation; the bytes after the last whole
// word go one by one. Pieces of a multiple of four bytes hash as the bytes
// would in one piece. Each step is one-to-one in the lane for a given word
// and in the word for a given lane, so a change of one word, or of one
// byte, always reaches the value; only a change of several words can leave
// it as it was, by chance about once in 2^32 for a save. That is enough for
// a buffer of at most some 380,000 bytes read back once a save, and the
// loop costs little beside the disk reads it follows.
#include "pc/byte_hash.h"

namespace {

uint32_t hash_step(uint32_t lane, uint32_t word) {
    const uint32_t m = (lane ^ word) * 0x9E3779B1u;
    // One rol: written as shifts, the compiler makes a second multiplication.
#if __has_builtin(__builtin_rotateleft32)
    return __builtin_rotateleft32(m, 13);
#else
    return m << 13 | m >> 19;
#endif
}

} // namespace

void hash_add(ByteHash& h, const uint8_t* p, int32_t count) {
    uint32_t lane = h.lane;
    const uint8_t* end = p + count;
    for (; end - p >= 4; p += 4) {
        // The word in one load: the C library's memcpy would be a call.
        uint32_t word;
        __builtin_memcpy(&word, p, sizeof word);
        lane = hash_step(lane, word);
    }
    for (; p < end; p++) lane = hash_step(lane, *p);
    h.lane = lane;
}

uint32_t hash_value(const ByteHash& h) { return h.lane; }

uint32_t hash_of(const uint8_t* p, int32_t count) {
    ByteHash h;
    hash_add(h, p, count);
    return h.lane;
}
