// The Linux byte hash's two ways through its blocks, AVX2 and SSE2, give one
// value, whole and in pieces of any length, for the processor decides which
// of them a run takes.
#include "pc/byte_hash.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ByteHashVectors, BothVectorUnitsGiveTheSameValues) {
    std::vector<uint8_t> bytes(5 * 256 + 77);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<uint8_t>(i * 151 + (i >> 7));
    if (!byte_hash_wide_vectors(true)) GTEST_SKIP() << "no AVX2 here: only one way to compare";
    struct Case {
        int32_t length;
        int32_t piece;
    };
    const Case cases[] = {{0, 1}, {7, 7}, {255, 255}, {256, 256}, {257, 100}, {1357, 1357}, {1357, 3}, {1357, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes in pieces of " + std::to_string(c.piece));
        ByteHashValue value[2];
        for (bool wide : {true, false}) {
            byte_hash_wide_vectors(wide);
            ByteHash h;
            for (int32_t at = 0; at < c.length; at += c.piece)
                hash_add(h, bytes.data() + at, c.length - at < c.piece ? c.length - at : c.piece);
            value[wide] = hash_value(h);
            EXPECT_EQ(value[wide], hash_of(bytes.data(), c.length));
        }
        EXPECT_EQ(value[true], value[false]);
    }
    byte_hash_wide_vectors(true);
}

} // namespace
