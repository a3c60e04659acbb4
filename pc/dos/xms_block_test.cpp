// The extended memory block's moves, built for the host over a fake XMS
// driver: conventional memory and the block are arrays, and the fake's
// move refuses (and the test fails on) an odd length or a range outside
// either, as the driver does. Each operation is held against the same
// operation on a plain model of the block, with odd and even positions and
// counts, across the window's boundaries and at the block's very last byte;
// what lies outside the range, in the block and in conventional memory,
// stays as it was.
#include "pc/dos/xms_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t block_size = 3 * xms_window_size + 1026;
constexpr uint32_t window_at = 0x20000;
constexpr uint32_t caller_at = 0x40000; // a caller's conventional buffer
constexpr uint16_t handle = 7;

std::vector<uint8_t> conventional(0x110000);
std::vector<uint8_t> block(block_size);
int moves = 0;

uint32_t linear_of(uint32_t real) { return (real >> 16) * 16 + (real & 0xFFFF); }

uint8_t* end_of(uint16_t h, uint32_t offset, uint32_t length) {
    if (h == 0) {
        const uint32_t at = linear_of(offset);
        EXPECT_LE(uint64_t{at} + length, conventional.size()) << "a move past conventional memory";
        return uint64_t{at} + length <= conventional.size() ? conventional.data() + at : nullptr;
    }
    EXPECT_EQ(h, handle);
    EXPECT_LE(uint64_t{offset} + length, block.size()) << "a move past the block";
    return uint64_t{offset} + length <= block.size() ? block.data() + offset : nullptr;
}

} // namespace

bool xms_move(const XmsMove& m) {
    moves++;
    EXPECT_EQ(m.length % 2, 0u) << "an odd length, which the driver refuses";
    if (m.length % 2 != 0) return false;
    uint8_t* src = end_of(m.src_handle, m.src_offset, m.length);
    uint8_t* dst = end_of(m.dst_handle, m.dst_offset, m.length);
    if (src == nullptr || dst == nullptr) return false;
    std::memmove(dst, src, m.length);
    return true;
}

uint8_t conv_peek(uint32_t linear) { return conventional.at(linear); }
void conv_poke(uint32_t linear, uint8_t value) { conventional.at(linear) = value; }
void conv_fill(uint32_t linear, uint8_t value, int32_t count) {
    ASSERT_LE(linear + static_cast<uint32_t>(count), conventional.size());
    std::memset(conventional.data() + linear, value, static_cast<size_t>(count));
}
int32_t conv_find(uint32_t linear, int32_t count, const uint8_t* needle, int32_t needle_len) {
    const uint8_t* hay = conventional.data() + linear;
    const uint8_t* hit = std::search(hay, hay + count, needle, needle + needle_len);
    return hit == hay + count ? -1 : static_cast<int32_t>(hit - hay);
}

namespace {

class XmsBlockTest : public ::testing::Test {
  protected:
    std::vector<uint8_t> model;

    void SetUp() override {
        for (size_t i = 0; i < conventional.size(); i++) conventional[i] = static_cast<uint8_t>(i * 5 + 1);
        for (int32_t i = 0; i < block_size; i++) block[i] = static_cast<uint8_t>(i * 7 + 3);
        model = block;
        xms_block = XmsBlock{handle, block_size, window_at};
        moves = 0;
    }
};

struct Range {
    int32_t pos, count;
};

// Odd and even positions and counts, one byte, a window and more, the
// block's first and last bytes.
const Range ranges[] = {{0, 1},          {1, 1},           {0, 2},
                        {1, 2},          {3, 5},           {100, 2000},
                        {101, 2001},     {block_size - 1, 1}, {block_size - 2, 2},
                        {block_size - 3, 3}, {block_size - 2001, 2001}, {1, block_size - 1},
                        {0, block_size}};

TEST_F(XmsBlockTest, WriteStoresExactlyTheRange) {
    for (const Range& r : ranges) {
        SetUp();
        SCOPED_TRACE("pos " + std::to_string(r.pos) + " count " + std::to_string(r.count));
        for (int32_t i = 0; i < r.count; i++) conventional[caller_at + i] = static_cast<uint8_t>(~i);
        for (int32_t i = 0; i < r.count; i++) model[r.pos + i] = static_cast<uint8_t>(~i);
        xms_write(r.pos, caller_at, r.count);
        ASSERT_EQ(block, model);
    }
}

TEST_F(XmsBlockTest, ReadFillsExactlyTheCallersBytes) {
    for (const Range& r : ranges) {
        SetUp();
        SCOPED_TRACE("pos " + std::to_string(r.pos) + " count " + std::to_string(r.count));
        std::vector<uint8_t> want = conventional;
        std::memcpy(want.data() + caller_at, block.data() + r.pos, static_cast<size_t>(r.count));
        xms_read(caller_at, r.pos, r.count);
        // The window is the block's own scratch; the rest of conventional
        // memory holds what it held, the caller's range its new bytes.
        std::copy_n(conventional.begin() + window_at, xms_window_size + 2, want.begin() + window_at);
        ASSERT_TRUE(conventional == want);
        // Straight into the caller's bytes: one move, and one more for an
        // odd count's last byte.
        EXPECT_EQ(moves, r.count == 1 ? 1 : 1 + r.count % 2);
        ASSERT_EQ(block, model);
    }
}

TEST_F(XmsBlockTest, BytesOneByOneAtEitherEnd) {
    for (int32_t pos : {0, 1, 2, block_size - 2, block_size - 1}) {
        EXPECT_EQ(xms_peek(pos), model[pos]) << pos;
        xms_poke(pos, static_cast<uint8_t>(0xA0 + pos % 16));
        model[pos] = static_cast<uint8_t>(0xA0 + pos % 16);
        ASSERT_EQ(block, model) << pos;
    }
}

TEST_F(XmsBlockTest, CopyWithinTheBlockAsMemmove) {
    const int32_t w = xms_window_size;
    struct Copy {
        int32_t dst, src, count;
    };
    // Apart, overlapping from above and from below by one byte and by more
    // than a window, with odd counts and positions.
    for (const Copy& c : std::vector<Copy>{{w * 2 + 1, 3, w + 5},
                                           {5, w * 2 + 2, w + 1},
                                           {11, 10, 2 * w + 7},
                                           {10, 11, 2 * w + 7},
                                           {w + 100, 1, 2 * w + 3},
                                           {1, w + 100, 2 * w + 3},
                                           {block_size - 3, block_size - 5, 3}}) {
        SetUp();
        SCOPED_TRACE("dst " + std::to_string(c.dst) + " src " + std::to_string(c.src) + " count " +
                     std::to_string(c.count));
        std::memmove(model.data() + c.dst, model.data() + c.src, static_cast<size_t>(c.count));
        xms_copy(c.dst, c.src, c.count);
        ASSERT_EQ(block, model);
    }
}

TEST_F(XmsBlockTest, FillAsMemset) {
    for (const Range& r : ranges) {
        SetUp();
        SCOPED_TRACE("pos " + std::to_string(r.pos) + " count " + std::to_string(r.count));
        std::memset(model.data() + r.pos, 0xFF, static_cast<size_t>(r.count));
        xms_fill(r.pos, 0xFF, r.count);
        ASSERT_EQ(block, model);
    }
}

// The needle at every place around the first and second window boundaries
// of a search that starts at an odd position: found where it starts; one
// that runs past the end of the range is not found.
TEST_F(XmsBlockTest, FindAcrossEveryWindowBoundary) {
    const uint8_t needle[] = {0xEE, 0x01, 0xEE, 0x02, 0xEE};
    const int32_t from = 3;
    const int32_t count = block_size - from - 1;
    for (int32_t boundary : {xms_window_size, 2 * xms_window_size - 4, 3 * xms_window_size - 8}) {
        for (int32_t back = -1; back <= 6; back++) {
            SetUp();
            const int32_t at = boundary - back; // counted from `from`
            std::memcpy(block.data() + from + at, needle, sizeof needle);
            EXPECT_EQ(xms_find(from, count, needle, sizeof needle), at) << "at " << at;
        }
    }
    SetUp();
    std::memcpy(block.data() + from + count - 5, needle, sizeof needle);
    EXPECT_EQ(xms_find(from, count, needle, sizeof needle), count - 5);
    SetUp();
    std::memcpy(block.data() + from + count - 4, needle, sizeof needle);
    EXPECT_EQ(xms_find(from, count, needle, sizeof needle), -1);
}

TEST_F(XmsBlockTest, FindGivesTheFirstOfTwoMatches) {
    const uint8_t needle[] = {0xEE, 0xEF};
    std::memcpy(block.data() + 2 * xms_window_size + 9, needle, 2);
    std::memcpy(block.data() + xms_window_size - 1, needle, 2);
    EXPECT_EQ(xms_find(0, block_size, needle, 2), xms_window_size - 1);
    EXPECT_EQ(xms_find(xms_window_size, block_size - xms_window_size, needle, 2), xms_window_size + 9);
}

} // namespace
