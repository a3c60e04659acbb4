// The order of directory entries and the clearing rule, case by case.
#include "root_dir.h"
#include "testing/rootsort_test_floppy.h"

#include <gtest/gtest.h>

#include <memory>

using namespace test_floppy;

namespace {

// Reduces a difference to -1, 0 or 1, so 65 gives 1 - 0 = 1 and -7 gives 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

// Each entry on the heap in exactly 32 bytes, so that a look past its end
// shows under the address sanitizer.
std::unique_ptr<uint8_t[]> alone(const Entry& e) {
    auto p = std::make_unique<uint8_t[]>(dir_entry_size);
    std::memcpy(p.get(), e.data(), dir_entry_size);
    return p;
}

// Takes the entry by value, so a shared constant such as all_ff stays as it was and calls can be
// nested.
Entry with(Entry e, int at, uint8_t value) {
    e[static_cast<size_t>(at)] = value;
    return e;
}

// The exact difference is checked where two bytes decide. Against an empty slot only the sign
// counts, since std::qsort looks no further than that.
struct CompareCase {
    const char* what;
    Entry a, b;
    int expected;     // the exact result
    bool exact_value; // false: only its sign is fixed
};

// The entries up to all_ff must stay above the two tables: constants built at run time are
// initialised in the order they are defined, and the tables copy them.
const Entry zeros = entry("\0\0\0\0\0\0\0\0\0\0\0", 0);
const Entry empty_junk = with(entry("\0JUNK   BIN", 0x20, 0x77), 0, 0);
const Entry file_a = entry("A       TXT");
// With no zero byte to stop it, the comparison runs through the full 32 bytes, where a loop one
// step too long would read past the heap block.
const Entry all_ff = [] { Entry e; e.fill(0xFF); return e; }();

// Literals such as "\x05" "ABC" are split because a hex escape takes in the hex digits that
// follow, here A, B and C. The unsigned cases tell the byte types apart: 0x80 - 'Z' is 128 - 90 =
// 38, while signed bytes would give -128 - 90 = -218 and put the entry first.
const CompareCase compare_cases[] = {
    {"empty against empty", zeros, zeros, 0, true},
    {"empty with other bytes against empty", empty_junk, zeros, 0, true},
    {"empty against an entry in use", zeros, file_a, 1, false},
    {"an entry in use against empty", file_a, empty_junk, -1, false},
    {"the byte of a minus the byte of b", entry("A       TXT"), entry("C       TXT"), 'A' - 'C', true},
    {"stops at b's zero byte, alike to there", entry("AB\0X    TXT"), entry("AB\0Y    TXT"), 0, true},
    {"b's zero byte against a non-zero byte", entry("ABC     TXT"), entry("AB\0     TXT"), 'C', true},
    {"a's zero byte against b's non-zero byte", entry("AB\0     TXT"), entry("ABC     TXT"), -'C', true},
    {"0x05 before a digit", entry("\x05" "ABC    TXT"), entry("0ABC    TXT"), 0x05 - '0', true},
    {"0x05 before a letter", entry("\x05" "ABC    TXT"), entry("AABC    TXT"), 0x05 - 'A', true},
    {"0x80 after 'Z', unsigned", entry("\x80" "ABC    TXT"), entry("ZABC    TXT"), 0x80 - 'Z', true},
    {"0xE0 after 'A', unsigned", entry("\xE0" "       TXT"), entry("A       TXT"), 0xE0 - 'A', true},
    {"the attribute takes part", entry("A       TXT", 0x21), entry("A       TXT", 0x20), 1, true},
    {"alike but for bytes past a zero at byte 12",
     with(entry("SAME    TXT", 0x20, 0x33), 12, 0), with(entry("SAME    TXT", 0x20, 0x44), 12, 0), 0,
     true},
    {"all 32 bytes non-zero and alike", all_ff, all_ff, 0, true},
    {"differing only in the last byte", with(all_ff, 31, 0x10), with(all_ff, 31, 0x30), -0x20, true},
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// CompareCase; without it a failing case is printed as raw bytes.
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.what; }

class DirEntryCompare : public testing::TestWithParam<CompareCase> {};

TEST_P(DirEntryCompare, GivesTheOrderOfTwoEntries) {
    const CompareCase& c = GetParam();
    auto a = alone(c.a), b = alone(c.b);
    int got = dir_entry_compare(a.get(), b.get());
    if (c.exact_value)
        EXPECT_EQ(got, c.expected) << c.what;
    else
        EXPECT_EQ(sign(got), sign(c.expected)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, DirEntryCompare, testing::ValuesIn(compare_cases));

struct ClearCase {
    const char* what;
    Entry in;
    bool cleared;
};

// 0x2F has the four low bits of 0x0F set as well, so this case fails if the rule becomes a mask
// test instead of an exact match.
const ClearCase clear_cases[] = {
    {"deleted file", entry("\xE5" "OLD    TXT", 0x20, 0x11), true},
    {"long-name slot", entry("\x41" "a.b.c.d.e.", 0x0F, 0xFF), true},
    {"attribute 0x0F on an empty slot", entry("\0\0\0\0\0\0\0\0\0\0\0", 0x0F, 0x22), true},
    {"attribute 0x0F on a deleted slot", entry("\xE5" "a.b.c.d.e.", 0x0F), true},
    {"attribute 0x2F", entry("ODD     BIN", 0x2F, 0x01), false},
    {"attribute 0x07", entry("IO      SYS", 0x07, 0x01), false},
    {"first byte 0x05 (a name starting with 0xE5)", entry("\x05" "ABC    TXT"), false},
    {"empty slot with other bytes", empty_junk, false},
    {"volume label", entry("MY DISK    ", 0x08), false},
};

TEST(ClearDeadEntries, ClearsDeletedAndAttribute0x0FOnly) {
    // The buffer has to be a whole directory, as clear_dead_entries walks 224 entries however few
    // are filled; the nine cases take the first 288 bytes.
    Bytes dir(root_bytes, 0);
    for (size_t i = 0; i < std::size(clear_cases); ++i)
        std::memcpy(dir.data() + i * dir_entry_size, clear_cases[i].in.data(), dir_entry_size);
    clear_dead_entries(dir.data());
    for (size_t i = 0; i < std::size(clear_cases); ++i) {
        Entry got;
        std::memcpy(got.data(), dir.data() + i * dir_entry_size, dir_entry_size);
        // Clearing moves nothing, so slot i still belongs to case i. A kept entry must match in
        // its full 32 bytes, the junk behind a zero first byte included.
        EXPECT_EQ(got, clear_cases[i].cleared ? zeros : clear_cases[i].in) << clear_cases[i].what;
    }
}

} // namespace
