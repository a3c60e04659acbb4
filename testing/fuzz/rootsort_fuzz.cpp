// rootsort's clear-and-sort over random root directories. The input is the
// directory's 7168 bytes; a shorter one is padded with never-used slots, a
// longer one cut. Whatever the bytes, no entry in use is lost or doubled,
// the dead ones come out as zeros, and what is left is in order.
#include "rootsort/root_dir.h"
#include "testing/fuzz/fuzz_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// An entry as four words: compared as words, the multisets are checked
// without a byte compare that would feed the fuzzer's comparison traces.
using Entry = std::array<uint64_t, dir_entry_size / 8>;

Entry entry_at(const uint8_t* dir, int i) {
    Entry e;
    std::memcpy(e.data(), dir + i * dir_entry_size, dir_entry_size);
    return e;
}

std::vector<Entry> entries(const uint8_t* dir) {
    std::vector<Entry> out(root_entries);
    for (int i = 0; i < root_entries; ++i) out[i] = entry_at(dir, i);
    return out;
}

bool is_dead(const uint8_t* e) { return e[0] == 0xE5 || e[11] == 0x0F; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the directory's size on the heap, so a move past its end shows.
    std::unique_ptr<uint8_t[]> dir(new uint8_t[root_bytes]);
    std::memset(dir.get(), 0, root_bytes);
    std::memcpy(dir.get(), data, std::min<size_t>(size, root_bytes));

    // What must come out: every entry as it was, a dead one as 32 zeros.
    std::vector<Entry> expected = entries(dir.get());
    for (int i = 0; i < root_entries; ++i) {
        if (is_dead(dir.get() + i * dir_entry_size)) expected[i].fill(0);
    }

    // The order is an order: swapping the two sides turns the sign.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (int i = 0; i + 1 < root_entries; ++i) {
        const uint8_t* a = dir.get() + i * dir_entry_size;
        const uint8_t* b = a + dir_entry_size;
        FUZZ_CHECK(sign(dir_entry_compare(a, b)) == -sign(dir_entry_compare(b, a)));
    }

    compact_root_dir(dir.get());
    const uint8_t* out = dir.get();

    // Entries in use first, in one unbroken run, each in order with the next.
    int in_use = 0;
    while (in_use < root_entries && out[in_use * dir_entry_size] != 0) ++in_use;
    for (int i = in_use; i < root_entries; ++i) FUZZ_CHECK(out[i * dir_entry_size] == 0);
    for (int i = 0; i + 1 < in_use; ++i)
        FUZZ_CHECK(dir_entry_compare(out + i * dir_entry_size, out + (i + 1) * dir_entry_size) <= 0);
    // Nothing dead survives.
    for (int i = 0; i < root_entries; ++i) FUZZ_CHECK(!is_dead(out + i * dir_entry_size));

    std::vector<Entry> got = entries(out);

    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    FUZZ_CHECK(got == expected);
    return 0;
}
