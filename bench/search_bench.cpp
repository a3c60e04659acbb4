// The string search over a full edit buffer of 64,000,000 bytes, beside the C
// library's memmem over the same bytes in the same iteration. The search is
// the whole command as a user runs it: the entry window, the pattern typed,
// Enter, the scan, and the page drawn at the match or the "not found" box
// closed by a key. The two are timed in turn, in alternating order, so both
// see the same caches and the same clock; `ratio` is find_string's
// throughput over memmem's (1 means as fast).
#include "core/editor_state.h"
#include "core/string_search.h"
#include "pc/far_memory.h"
#include "pc/linux/headless_device.h"
#include "testing/program_state.h"
#include "ui/console.h"
#include "ui/window_stack.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using steady = std::chrono::steady_clock;

constexpr int32_t search_len = 64000000;

// A pattern of the kind a user types: in binary data one that starts with a
// byte as rare as any, in text one whose start is among the commonest there.
std::string pattern_for(bool common_start) {
    return common_start ? "the end of the range" : "zq-end-of-range-qz";
}

enum class Fill { random_bytes, zeros, text };

// The 64,000,000-byte buffer filled as asked, with neither pattern in it.
uint8_t* search_data(Fill fill) {
    static uint8_t* block = far_alloc(search_len);
    static int filled = -1;
    if (filled != static_cast<int>(fill)) {
        if (fill == Fill::random_bytes) {
            uint64_t x = 0x2545F4914F6CDD1Dull;
            for (int32_t i = 0; i < search_len; i++) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                block[i] = static_cast<uint8_t>(x >> 24);
            }
        } else if (fill == Fill::zeros) {
            std::memset(block, 0, search_len);
        } else {
            // English-like text, where the pattern's first letter is frequent.
            static const char words[] =
                "the quick brown fox jumps over the lazy dog while a sector editor "
                "reads every byte of the disk from the boot sector to the last cluster; ";
            size_t wl = sizeof words - 1;
            for (int32_t i = 0; i < search_len; i++) block[i] = static_cast<uint8_t>(words[static_cast<size_t>(i) % wl]);
        }
        for (bool common : {false, true}) {
            std::string p = pattern_for(common);
            if (memmem(block, search_len, p.data(), p.size()) != nullptr) {
                std::fprintf(stderr, "the fill holds the pattern\n");
                std::abort();
            }
        }
        filled = static_cast<int>(fill);
    }
    return block;
}

void BM_find_string(benchmark::State& state) {
    const auto fill = static_cast<Fill>(state.range(0));
    const bool match_at_end = state.range(1) != 0;
    uint8_t* buf = search_data(fill);
    const std::string pattern = pattern_for(state.range(2) != 0);
    const int32_t at = search_len - static_cast<int32_t>(pattern.size());
    std::string saved(reinterpret_cast<char*>(buf + at), pattern.size());
    if (match_at_end) std::memcpy(buf + at, pattern.data(), pattern.size());

    HeadlessDevice dev;
    // The data block is the benchmark's, kept from run to run.
    ed.edit_buf = nullptr;
    program_state_start(&dev);
    ed.edit_buf = buf;
    ed.buf_capacity = search_len;
    ed.data_len = search_len;

    auto run_find = [&] {
        ed.cur_page = ed.cur_x = ed.cur_y = 0;
        for (unsigned char c : pattern) dev.push_key(c, 0);
        dev.push_key(13, 0x1C);
        if (!match_at_end) dev.push_key('k', 0x25); // closes "String not found"
        find_string();
        dev.tones.clear();
        dev.delays.clear();
    };
    // The search must land where memmem does, and take exactly its keys.
    run_find();
    int32_t landed = data_position();
    if (!dev.keys.empty() || landed != (match_at_end ? search_len : 0)) {
        state.SkipWithError("find_string did not land where expected");
        return;
    }

    double find_s = 0, memmem_s = 0;
    int64_t k = 0;
    for (auto _ : state) {
        double f = 0, m = 0;
        for (int turn = 0; turn < 2; turn++) {
            auto a = steady::now();
            if ((turn ^ (k & 1)) == 0) {
                run_find();
                auto b = steady::now();
                f = std::chrono::duration<double>(b - a).count();
            } else {
                void* hit = memmem(buf, search_len, pattern.data(), pattern.size());
                benchmark::DoNotOptimize(hit);
                auto b = steady::now();
                m = std::chrono::duration<double>(b - a).count();
            }
        }
        k++;
        find_s += f;
        memmem_s += m;
        state.SetIterationTime(f);
    }
    double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * search_len);
    state.counters["find_ms"] = find_s / n * 1e3;
    state.counters["memmem_ms"] = memmem_s / n * 1e3;
    state.counters["find_GBps"] = search_len * n / find_s / 1e9;
    state.counters["memmem_GBps"] = search_len * n / memmem_s / 1e9;
    state.counters["ratio"] = memmem_s / find_s;

    std::memcpy(buf + at, saved.data(), saved.size());
    console_device_set(nullptr);
    ed.edit_buf = nullptr;
}
// fill: 0 random bytes, 1 zeros, 2 text; common_start: the pattern begins
// "the " rather than with a rare letter.
BENCHMARK(BM_find_string)
    ->ArgNames({"fill", "match_at_end", "common_start"})
    ->Args({0, 0, 0})->Args({0, 1, 0})
    ->Args({1, 0, 0})->Args({1, 1, 0})
    ->Args({2, 0, 0})->Args({2, 1, 0})
    ->Args({2, 0, 1})->Args({2, 1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
