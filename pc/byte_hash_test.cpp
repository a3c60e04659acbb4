// The byte hash against its contract, on the platform's implementation (and,
// built on the host, on the real-mode one): a change of one byte anywhere
// changes the value, and the bytes in pieces hash as they do in one.
#include "pc/byte_hash.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> sample(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
    return bytes;
}

ByteHashValue of(const std::vector<uint8_t>& bytes) {
    return hash_of(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// At the start, the middle and the end of a block, on both sides of a block
// boundary, in the bytes after the last whole block, and in the last byte.
TEST(ByteHash, OneByteChangedAnywhereChangesTheValue) {
    const std::vector<uint8_t> bytes = sample(1001);
    const ByteHashValue whole = of(bytes);
    for (size_t at : {0u, 1u, 3u, 4u, 7u, 8u, 31u, 63u, 64u, 65u, 511u, 512u, 959u, 960u, 961u,
                      999u, 1000u}) {
        for (uint8_t flip : {uint8_t{1}, uint8_t{0x80}, uint8_t{0xFF}}) {
            std::vector<uint8_t> changed = bytes;
            changed[at] ^= flip;
            EXPECT_NE(of(changed), whole) << "byte " << at << " ^ " << int{flip};
        }
    }
}

// Two bytes swapped, and zeros that run on past the bytes, are other bytes.
TEST(ByteHash, BytesMovedOrAddedChangeTheValue) {
    std::vector<uint8_t> bytes = sample(1024);
    const ByteHashValue whole = of(bytes);
    std::swap(bytes[0], bytes[8]);
    EXPECT_NE(of(bytes), whole);
    std::swap(bytes[0], bytes[8]);
    std::swap(bytes[100], bytes[101]);
    EXPECT_NE(of(bytes), whole);
    const std::vector<uint8_t> zeros(512, 0);
    const std::vector<uint8_t> more_zeros(513, 0);
    EXPECT_NE(of(zeros), of(more_zeros));
    EXPECT_NE(of(zeros), of(std::vector<uint8_t>(511, 0)));
}

// Pieces of a multiple of 64 bytes, and a last piece of any length, hash as
// the bytes in one piece; the value is read as often as wanted.
TEST(ByteHash, PiecesHashAsTheWhole) {
    const std::vector<uint8_t> bytes = sample(3 * 16384 + 1000);
    const ByteHashValue whole = of(bytes);
    for (int32_t piece : {64, 512, 16384, 32768}) {
        ByteHash h;
        int32_t at = 0;
        const auto size = static_cast<int32_t>(bytes.size());
        for (; at + piece < size; at += piece) hash_add(h, bytes.data() + at, piece);
        hash_add(h, bytes.data() + at, size - at);
        EXPECT_EQ(hash_value(h), whole) << "pieces of " << piece;
        EXPECT_EQ(hash_value(h), whole);
    }
    ByteHash empty;
    hash_add(empty, bytes.data(), 0);
    EXPECT_EQ(hash_value(empty), hash_of(bytes.data(), 0));
}

} // namespace
