// The two decimal readings over one table: what the starting sector and the
// length become (saturated), and what an import or export count becomes
// (wrapped modulo 2^32).
#include "core/decimal.h"

#include <gtest/gtest.h>

namespace {

TEST(Decimal, SaturatedAndWrapped) {
    struct {
        const char* text;
        int32_t range; // decimal_long: the sector and length of a disk range
        int32_t count; // decimal_value: the byte count of import and export
    } cases[] = {
        {"4294967295", 2147483647, -1},
        {"4294967296", 2147483647, 0},
        {"4294967808", 2147483647, 512},
        {"99999999999999999999", 2147483647, 1661992959},
        {"-99999999999", -2147483647 - 1, -1215752191},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", 2147483647, -2147483647 - 1},
        {"-2147483648", -2147483647 - 1, -2147483647 - 1},
        {"-2147483649", -2147483647 - 1, 2147483647},
        {"12abc", 12, 12},
        {"  -1", -1, -1},
        {"", 0, 0},
        {"+7", 7, 7},
        {"\t\n\v\f\r 42", 42, 42},
        {"- 5", 0, 0},
        {"+-5", 0, 0},
        {"abc", 0, 0},
        {"007", 7, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decimal_long(c.text), c.range) << '"' << c.text << '"';
        EXPECT_EQ(decimal_value(c.text), c.count) << '"' << c.text << '"';
    }
}

} // namespace
