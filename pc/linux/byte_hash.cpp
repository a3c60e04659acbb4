// The byte hash on Linux: 32 lanes of 64 bits, one for each word of a block
// of 256 bytes, so that the steps of one block do not wait on each other and
// the vector units take four lanes (AVX2) or two (SSE2, which every x86-64
// has) at a time; which of the two runs is asked of the processor at
// start. A step mixes the lane with its word by a 32 x 32-bit
// multiplication, which the vector units do, and a swap of the lane's
// halves, which carries each half into the other at the next step. The
// bytes of a block that is not yet whole wait in the state, so pieces of
// any length hash as the bytes would in one piece; the value takes the
// waiting words, the bytes after them and the length, and folds the lanes
// together with 64-bit multiplications. Each step is one-to-one in the lane
// for a given word and in the word for a given lane, so a change of one
// byte always reaches the value; two different runs of bytes of a 64 MB
// buffer meet by chance about once in 2^64.
#include "pc/byte_hash.h"

#include <cstring>
#include <immintrin.h>

namespace {

constexpr int32_t block_size = sizeof(ByteHash::lane);
// Even, so that x + lo(x) * mixer is one-to-one: the low half becomes
// lo(x) * (mixer + 1), a product with an odd number, which can be undone,
// and the high half then follows.
constexpr uint32_t mixer = 0x9E3779B8u;
constexpr uint64_t fold_prime = 0x9E3779B185EBCA87ull;

// One step of one lane, as the vector units take four or two at a time.
uint64_t lane_step(uint64_t lane, uint64_t word) {
    const uint64_t x = lane ^ word;
    const uint64_t y = x + (x & 0xFFFFFFFFu) * mixer;
    return y << 32 | y >> 32;
}

uint64_t fold_step(uint64_t v, uint64_t lane) {
    const uint64_t m = (v ^ lane) * fold_prime;
    return m << 31 | m >> 33;
}

__attribute__((target("avx2"))) __m256i step_avx2(__m256i lane, const uint8_t* p, __m256i m) {
    const __m256i x = _mm256_xor_si256(lane, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    return _mm256_shuffle_epi32(_mm256_add_epi64(x, _mm256_mul_epu32(x, m)), 0xB1);
}

__attribute__((target("avx2"))) void blocks_avx2(uint64_t* lanes, const uint8_t* p, int32_t blocks) {
    const __m256i m = _mm256_set1_epi64x(mixer);
    __m256i l[8];
    for (int k = 0; k < 8; k++) l[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 4 * k));
    for (int32_t b = 0; b < blocks; b++, p += block_size)
        for (int k = 0; k < 8; k++) l[k] = step_avx2(l[k], p + 32 * k, m);
    for (int k = 0; k < 8; k++) _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes + 4 * k), l[k]);
}

__m128i step_sse2(__m128i lane, const uint8_t* p, __m128i m) {
    const __m128i x = _mm_xor_si128(lane, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    return _mm_shuffle_epi32(_mm_add_epi64(x, _mm_mul_epu32(x, m)), 0xB1);
}

void blocks_sse2(uint64_t* lanes, const uint8_t* p, int32_t blocks) {
    const __m128i m = _mm_set1_epi64x(mixer);
    __m128i l[16];
    for (int k = 0; k < 16; k++) l[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 2 * k));
    for (int32_t b = 0; b < blocks; b++, p += block_size)
        for (int k = 0; k < 16; k++) l[k] = step_sse2(l[k], p + 16 * k, m);
    for (int k = 0; k < 16; k++) _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 2 * k), l[k]);
}

bool use_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

void add_blocks(uint64_t* lanes, const uint8_t* p, int32_t blocks) {
    if (blocks > 0) (use_avx2 ? blocks_avx2 : blocks_sse2)(lanes, p, blocks);
}

} // namespace

bool byte_hash_wide_vectors(bool wanted) {
    use_avx2 = wanted && __builtin_cpu_supports("avx2");
    return use_avx2;
}

void hash_add(ByteHash& h, const uint8_t* p, int32_t count) {
    if (count <= 0) return;
    h.length += static_cast<uint64_t>(count);
    if (h.waiting > 0) {
        const int32_t take = count < block_size - h.waiting ? count : block_size - h.waiting;
        std::memcpy(h.block + h.waiting, p, static_cast<size_t>(take));
        h.waiting += take;
        p += take;
        count -= take;
        if (h.waiting < block_size) return;
        add_blocks(h.lane, h.block, 1);
        h.waiting = 0;
    }
    const int32_t blocks = count / block_size;
    add_blocks(h.lane, p, blocks);
    h.waiting = count - blocks * block_size;
    std::memcpy(h.block, p + blocks * block_size, static_cast<size_t>(h.waiting));
}

uint64_t hash_value(const ByteHash& h) {
    uint64_t lanes[block_size / 8];
    std::memcpy(lanes, h.lane, sizeof lanes);
    // The waiting words go into their lanes, the bytes after them one by one
    // into the last lane, which no waiting word reaches.
    int32_t i = 0;
    for (; i + 8 <= h.waiting; i += 8) {
        uint64_t word;
        std::memcpy(&word, h.block + i, sizeof word);
        lanes[i / 8] = lane_step(lanes[i / 8], word);
    }
    for (; i < h.waiting; i++) lanes[block_size / 8 - 1] = lane_step(lanes[block_size / 8 - 1], h.block[i]);
    uint64_t v = 0;
    for (uint64_t lane : lanes) v = fold_step(v, lane);
    return fold_step(v, h.length);
}

uint64_t hash_of(const uint8_t* p, int32_t count) {
    ByteHash h;
    hash_add(h, p, count);
    return hash_value(h);
}
