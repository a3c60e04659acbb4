// The portable pieces of the DOS runtime, built for the host and held
// against the host's own C library: the formatter against snprintf, the
// integer reading against strtol in 32 bits, the error texts against
// strerror, the sort against std::sort, and the near heap against overlap.
#include "dosrt/decimal_text.h"
#include "dosrt/error_text.h"
#include "dosrt/format.h"
#include "dosrt/near_heap.h"
#include "dosrt/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Returns the count and all size bytes, not just the text up to the terminator, so a byte written
// beyond it shows as a missing '#'. With size 5, "%i|%i" and 123456, 7 the result is "8:1234" and
// a zero byte: the count is that of the uncut text. The spare byte gives size 0 a valid buffer.
std::string ours(size_t size, const char* format, ...) {
    std::vector<char> buf(size + 1, '#');
    va_list args;
    va_start(args, format);
    int n = format_text(buf.data(), size, format, args);
    va_end(args);
    return std::to_string(n) + ":" + std::string(buf.data(), size);
}

// Must keep the fill and layout of ours, since the two strings are compared whole.
std::string host(size_t size, const char* format, ...) {
    std::vector<char> buf(size + 1, '#');
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf.data(), size, format, args);
    va_end(args);
    return std::to_string(n) + ":" + std::string(buf.data(), size);
}

// Expands its arguments twice, once for each formatter, so they must have no side effects.
#define SAME(size, ...) EXPECT_EQ(ours(size, __VA_ARGS__), host(size, __VA_ARGS__)) << #__VA_ARGS__

TEST(DosFormat, MatchesTheHostPrintf) {
    // The program's own formats, then the corners of each conversion.
    SAME(64, "%3i%%", 7);
    SAME(64, "%3i%%", 100);
    SAME(64, "  Current symbol :   (%2x)\n", 0xAB);
    SAME(64, "(%2x)", 5);
    SAME(64, "%li|%2x|%2x|%3i%%|%c", -1L, 5, 0xab, 7, 'Q');
    SAME(64, "Disk error %i on drive %c: \n", 2, 'B');
    SAME(64, "\n  TRELVOX error:\n  %s", "No such file or directory");
    SAME(64, "%ld", 2147483647L);
    // The cast matters: a variadic argument is not converted to suit the format, and %li takes a
    // long.
    SAME(64, "%li", static_cast<long>(INT_MIN));
    SAME(64, "%i %d %u", INT_MIN, -0, 4294967295u);
    SAME(64, "[%5s][%-5s][%.2s][%-6.3s]", "ab", "ab", "abc", "abcdef");
    SAME(64, "[%05i][%-5i][%+i][% i][%+05i]", -42, 42, 42, 42, 42);
    // Precision 0 with the value 0 prints no digits, so the second bracket is empty and the third
    // holds five blanks.
    SAME(64, "[%.3i][%.0i][%5.0i][%x][%X][%#x][%o][%#o]", 7, 0, 0, 0xBEEFu, 0xBEEFu, 255u, 8u, 8u);
    SAME(64, "[%*i][%-*i][%.*s]", 6, 12, 6, 12, 2, "xyz");
    // A negative width from * means left-justified, and a negative precision counts as none given:
    // [12    ][5][a   ].
    SAME(64, "[%*i][%.*i][%-*x]", -6, 12, -1, 5, -4, 0xAu);
    // The length letters narrow the value first: 300 as hhi prints 44, 70000 as hi prints 4464.
    SAME(64, "[%hhi][%hi][%lu][%llx][%zu]", 300, 70000, 4294967295ul, 0x123456789abcull, size_t{9});
    SAME(64, "[%c][%3c][%-3c]", 'a', 'b', 'c');
    SAME(64, "100%% done %%");
    SAME(64, "%s", "");
}

// What the host's printf leaves open: a lone % at the end prints nothing, and
// a conversion it does not know is shown as its % and letter.
TEST(DosFormat, ShowsAnUnknownConversionAsWritten) {
    const struct {
        const char* format;
        const char* text;
    } cases[] = {{"ab%", "ab"}, {"ab%-05.2l", "ab"}, {"%q|", "%q|"}, {"[%-5q]", "[%q]"},
                 {"[%#5.2llq]", "[%q]"}, {"%%%", "%"}};
    for (const auto& c : cases) {
        const std::string text(c.text);
        // One byte more than the text leaves room for the terminator, which ours returns too;
        // hence the '\0' at the end of the expected string.
        EXPECT_EQ(ours(text.size() + 1, c.format), std::to_string(text.size()) + ":" + text + '\0')
            << c.format;
    }
}

TEST(DosFormat, KeepsToTheBufferSize) {
    // Size 0 writes nothing, not even a terminator, yet the count is still 19.
    SAME(0, "%s", "longer than nothing");
    SAME(1, "%s", "abc");
    SAME(4, "%s", "abcdef");
    SAME(5, "%i|%i", 123456, 7);
    SAME(3, "%5i", 1);
}

TEST(DosDecimal, ReadsAsStrtolIn32Bits) {
    const char* cases[] = {"0", "42", "-42", "+7", "   \t\n 19x", "2147483647", "2147483648",
                           "-2147483648", "-2147483649", "99999999999999999999", "-99999999999999999999",
                           "", "-", "+ 5", "abc", "007", "0x1F", "0X", "0x", "0xg", "010", "08",
                           "0xFFFFFFFF", "-0x80000000", "1e5", "  -0"};
    for (const char* text : cases) {
        // The base decides how a prefix reads: "010" is 10 in base 10, 8 in base 0 and 16 in base
        // 16.
        for (int base : {10, 0, 16}) {
            // strtoll sets errno on overflow but never clears it, so an earlier case would
            // otherwise leak into this one.
            errno = 0;
            char* end = nullptr;
            long long want = std::strtoll(text, &end, base);
            // Taken before the value is clamped, as afterwards nothing would look out of range:
            // 2147483648 becomes 2147483647 with the flag set, while -2147483648 fits and leaves
            // it clear.
            bool range = want > INT32_MAX || want < INT32_MIN || errno == ERANGE;
            if (want > INT32_MAX) want = INT32_MAX;
            if (want < INT32_MIN) want = INT32_MIN;
            DecimalReading r = read_integer(text, base);
            EXPECT_EQ(r.value, want) << '"' << text << "\" base " << base;
            // Both readers get the same pointer, so the ends compare as addresses; where no number
            // is found, as in "+ 5", the end is the start of the text.
            EXPECT_EQ(r.end, end) << '"' << text << "\" base " << base;
            EXPECT_EQ(r.out_of_range, range) << '"' << text << "\" base " << base;
        }
    }
}

TEST(DosErrorText, SaysWhatTheHostSays) {
    char unknown[32];
    for (int e : {EPERM, ENOENT, EINTR, EIO, ENXIO, E2BIG, ENOEXEC, EBADF, EAGAIN, ENOMEM, EACCES,
                  EFAULT, EBUSY, EEXIST, EXDEV, ENODEV, ENOTDIR, EISDIR, EINVAL, ENFILE, EMFILE,
                  EFBIG, ENOSPC, ESPIPE, EROFS, ERANGE, ENAMETOOLONG, 0, 200, -5})
        EXPECT_STREQ(error_text(e, unknown), std::strerror(e)) << e;
}

TEST(DosErrorText, MapsDosErrorCodes) {
    const struct {
        int dos;
        int number;
    } cases[] = {{0x02, ENOENT}, {0x03, ENOENT}, {0x04, EMFILE}, {0x05, EACCES}, {0x06, EBADF},
                 {0x08, ENOMEM}, {0x0F, ENODEV}, {0x12, ENOENT}, {0x13, EROFS}, {0x15, EIO},
                 {0x50, EEXIST}, {0x7F, EIO}};
    // The code is printed in decimal on a failure: 0x12 shows as 18.
    for (const auto& c : cases) EXPECT_EQ(errno_of_dos_error(c.dos), c.number) << c.dos;
}

// Compares unsigned bytes from the first on, the same order std::array's < gives std::sort.
int compare_records(const void* a, const void* b) { return std::memcmp(a, b, 3); }

TEST(DosSort, OrdersLikeTheHostSort) {
    std::mt19937 rng(7);
    // The quicksort partitions only runs of more than 8 records, so 8 stays with the insertion
    // sort and 9 is the shortest run to be partitioned.
    for (size_t count : {0u, 1u, 2u, 8u, 9u, 224u, 1000u}) {
        // A spread of 2 allows just 8 different records, so long runs are full of duplicates.
        // Equal records are identical in every byte, so their order among themselves cannot show.
        for (int spread : {2, 256}) {
            std::vector<std::array<uint8_t, 3>> records(count);
            for (auto& r : records)
                for (auto& b : r) b = static_cast<uint8_t>(rng() % static_cast<unsigned>(spread));
            auto want = records;
            std::sort(want.begin(), want.end());
            sort_records(records.data(), count, 3, compare_records);
            EXPECT_EQ(records, want) << count << " records over " << spread << " values";
        }
    }
}

TEST(DosNearHeap, GivesBlocksThatNeverOverlap) {
    std::vector<uint8_t> arena(8000);
    NearHeap heap;
    // Starting one byte in gives the heap an odd address, so it has to produce the alignment to 4
    // itself.
    heap_init(heap, arena.data() + 1, arena.size() - 1);
    std::mt19937 rng(3);
    struct Live {
        uint8_t* p;
        size_t n;
        uint8_t mark;
    };
    std::vector<Live> live;
    for (int step = 0; step < 5000; step++) {
        if (!live.empty() && rng() % 2 == 0) {
            size_t k = rng() % live.size();
            // Each block still has to hold its mark when it is given back; a block overlapping it
            // would have overwritten some of it.
            for (size_t i = 0; i < live[k].n; i++) ASSERT_EQ(live[k].p[i], live[k].mark);
            heap_free(heap, live[k].p);
            live.erase(live.begin() + static_cast<long>(k));
            continue;
        }
        // Sizes run from 0 to 699; a block of size 0 is tracked and freed like the others.
        size_t n = rng() % 700;
        auto* p = static_cast<uint8_t*>(heap_alloc(heap, n));
        // A full arena is an expected answer here; later steps free blocks and make room again.
        if (p == nullptr) continue;
        // The address and bounds are asserted before memset, so a bad block ends the test instead
        // of being written through.
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);
        ASSERT_GE(p, arena.data());
        ASSERT_LE(p + n, arena.data() + arena.size());
        auto mark = static_cast<uint8_t>(step);
        std::memset(p, mark, n);
        live.push_back({p, n, mark});
    }
    // Blocks still live would split the free space and keep the largest block small.
    for (const Live& l : live) heap_free(heap, l.p);
    // Everything given back merges into one block again.
    EXPECT_GE(heap_largest(heap), arena.size() - 16);
    // The heap was given 7999 bytes, so a request for 8000 must fail even when all of it is free.
    EXPECT_EQ(heap_alloc(heap, arena.size()), nullptr);
}

} // namespace
