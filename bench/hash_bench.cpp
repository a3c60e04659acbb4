// The byte hash beside the read it follows in a load. A load reads the range
// in chunks of 16 KB straight into the edit buffer and adds each chunk to
// its hash while it is still in the cache; so does this benchmark, over a
// 64,000,000-byte file in the page cache read into a 64,000,000-byte buffer,
// and it times the reads and the hash apart, chunk by chunk, in the same
// pass. `hash_GBps` and `read_GBps` are the two speeds, `hash_per_read` the
// time of the hash over that of the reads, and `read_share` what a load
// that does nothing but read and hash could reach against the bare reads
// (read / (read + hash)). The argument is the vector unit: 1 AVX2 where the
// processor has it, 0 SSE2.
#include "pc/byte_hash.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using steady = std::chrono::steady_clock;

constexpr int32_t range_len = 64000000;
constexpr int32_t chunk = 32 * 512;

// A file of range_len bytes that are not all alike, in the page cache as it
// was written; its name is removed at once, the descriptor keeps it.
int range_file() {
    static int fd = -1;
    if (fd >= 0) return fd;
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/trelvox-hash-bench.XXXXXX";
    fd = mkstemp(path.data());
    if (fd < 0) return -1;
    unlink(path.c_str());
    std::string block(chunk, '\0');
    uint64_t x = 0x2545F4914F6CDD1Dull;
    for (int32_t at = 0; at < range_len; at += chunk) {
        for (char& c : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            c = static_cast<char>(x >> 24);
        }
        if (pwrite(fd, block.data(), chunk, at) != chunk) return -1;
    }
    return fd;
}

void BM_hash_beside_read(benchmark::State& state) {
    const int fd = range_file();
    // Page-aligned and touched once, as an edit buffer a load filled before.
    void* mem = mmap(nullptr, range_len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fd < 0 || mem == MAP_FAILED) {
        state.SkipWithError("no scratch file or buffer");
        return;
    }
    auto* buf = static_cast<uint8_t*>(mem);
    const bool wide = byte_hash_wide_vectors(state.range(0) != 0);
    state.SetLabel(wide ? "AVX2" : "SSE2");
    for (int32_t at = 0; at < range_len; at += chunk) (void)!pread(fd, buf + at, chunk, at);

    double read_s = 0, hash_s = 0;
    for (auto _ : state) {
        ByteHash h;
        double r = 0, x = 0;
        for (int32_t at = 0; at < range_len; at += chunk) {
            const int32_t n = range_len - at < chunk ? range_len - at : chunk;
            const auto a = steady::now();
            if (pread(fd, buf + at, static_cast<size_t>(n), at) != n) {
                state.SkipWithError("short read");
                return;
            }
            const auto b = steady::now();
            hash_add(h, buf + at, n);
            const auto c = steady::now();
            r += std::chrono::duration<double>(b - a).count();
            x += std::chrono::duration<double>(c - b).count();
        }
        benchmark::DoNotOptimize(hash_value(h));
        read_s += r;
        hash_s += x;
        state.SetIterationTime(r + x);
    }
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * range_len);
    state.counters["read_ms"] = read_s / n * 1e3;
    state.counters["hash_ms"] = hash_s / n * 1e3;
    state.counters["read_GBps"] = range_len * n / read_s / 1e9;
    state.counters["hash_GBps"] = range_len * n / hash_s / 1e9;
    state.counters["hash_per_read"] = hash_s / read_s;
    state.counters["read_share"] = read_s / (read_s + hash_s);
    munmap(mem, range_len);
    byte_hash_wide_vectors(true);
}

BENCHMARK(BM_hash_beside_read)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
