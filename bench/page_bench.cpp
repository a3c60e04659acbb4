// What a page costs on a real terminal. The program's terminal device draws
// into a pseudo-terminal whose other end a thread drains and counts, so the
// figures include ncurses and the kernel's tty layer but no terminal
// emulator. Two kinds of figure:
//   - the time of a full page change (PgDn over random sector data, the page
//     drawn and the terminal brought up to date), beside a bare write() of
//     the same bytes to the same terminal;
//   - the bytes sent for PgDn, an arrow key and a window opened and closed,
//     beside the least any terminal update could send: the UTF-8 bytes of
//     the glyphs of the cells that changed (a cursor-only move: one byte).
#include "app/command_loop.h"
#include "core/editor_state.h"
#include "core/getkey.h"
#include "pc/linux/cp437.h"
#include "pc/far_memory.h"
#include "pc/linux/terminal_device.h"
#include "testing/program_state.h"
#include "ui/console.h"
#include "ui/window_stack.h"
#include "ui/window_text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using steady = std::chrono::steady_clock;

double seconds_between(steady::time_point a, steady::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// A terminal device over a pseudo-terminal of 80 x 25. The reader counts
// every byte the device sends. A NUL byte written straight to the slave after
// an update marks its end (curses never sends one), so the count of an update
// is exact and not a guess after a pause.
class PtyTerminal {
  public:
    PtyTerminal() {
        struct winsize size {};
        size.ws_row = 25;
        size.ws_col = 80;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
            throw std::runtime_error("openpty failed");
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        out_ = fdopen(slave_, "r+");
        reader_ = std::thread([this] { drain(); });
        device_ = new TerminalDevice(out_, out_);
        sync();
    }
    ~PtyTerminal() {
        delete device_;
        fclose(out_); // the reader sees end of file or EIO and stops
        reader_.join();
        close(master_);
    }

    TerminalDevice* device() { return device_; }
    int slave_fd() const { return slave_; }

    // Waits until the reader has counted everything sent so far; the count.
    uint64_t sync() {
        fflush(out_);
        const char mark = 0;
        if (write(slave_, &mark, 1) != 1) throw std::runtime_error("write to the pty failed");
        marks_sent_++;
        while (marks_seen_.load(std::memory_order_acquire) < marks_sent_) std::this_thread::yield();
        return bytes_.load(std::memory_order_acquire);
    }

    void start_capture() {
        std::lock_guard<std::mutex> lock(capture_mutex_);
        captured_.clear();
        capturing_ = true;
    }
    std::string stop_capture() {
        sync();
        std::lock_guard<std::mutex> lock(capture_mutex_);
        capturing_ = false;
        return captured_;
    }

  private:
    void drain() {
        char buf[65536];
        for (;;) {
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) return;
            auto len = static_cast<size_t>(n);
            size_t marks = static_cast<size_t>(std::count(buf, buf + len, '\0'));
            {
                std::lock_guard<std::mutex> lock(capture_mutex_);
                if (capturing_)
                    for (size_t i = 0; i < len; i++)
                        if (buf[i] != '\0') captured_ += buf[i];
            }
            bytes_.fetch_add(len - marks, std::memory_order_release);
            marks_seen_.fetch_add(marks, std::memory_order_release);
        }
    }

    int master_ = -1, slave_ = -1;
    FILE* out_ = nullptr;
    TerminalDevice* device_ = nullptr;
    std::thread reader_;
    std::atomic<uint64_t> bytes_{0};
    std::atomic<uint64_t> marks_seen_{0};
    uint64_t marks_sent_ = 0;
    std::mutex capture_mutex_;
    bool capturing_ = false;
    std::string captured_;
};

PtyTerminal& terminal() {
    static PtyTerminal t;
    return t;
}

// 1000 pages of random bytes, as a used disk's sectors look on the screen.
constexpr int32_t page_data_len = 2000 * 1000;
uint8_t* page_data() {
    static uint8_t* block = [] {
        uint8_t* b = far_alloc(page_data_len);
        uint64_t x = 0x9E3779B97F4A7C15ull;
        for (int32_t i = 0; i < page_data_len; i++) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            b[i] = static_cast<uint8_t>(x >> 24);
        }
        return b;
    }();
    return block;
}

// The editor at page 0 of the random data, drawn and shown on the terminal.
PtyTerminal& start_on_terminal() {
    PtyTerminal& t = terminal();
    // The data block is the benchmark's, kept from run to run.
    ed.edit_buf = nullptr;
    program_state_start(t.device());
    ed.edit_buf = page_data();
    ed.buf_capacity = page_data_len;
    ed.data_len = page_data_len;
    ed.cur_x = 40;
    ed.cur_y = 12;
    dispatch_key(K_HOME);
    ed.cur_x = 40;
    ed.cur_y = 12;
    con_gotoxy(ed.cur_x + 1, ed.cur_y + 1);
    con_show();
    t.sync();
    return t;
}

// One key through the command loop's row, and the screen shown as the loop
// shows it before it waits for the next key.
void press(int key) {
    dispatch_key(key);
    con_gotoxy(ed.cur_x + 1, ed.cur_y + 1);
    con_show();
}

// The next page, from the last one back to the first: always a full change.
void next_page() { press(ed.cur_page < last_page() ? K_PGDN : K_HOME); }

size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

struct Snapshot {
    uint8_t cells[4000];
    Snapshot() { std::memcpy(cells, screen_cells, sizeof cells); }
};

struct Change {
    int cells = 0;
    size_t min_bytes = 0;
};

// The cells that differ from the snapshot, and the glyph bytes they need.
Change changed_since(const Snapshot& before) {
    Change c;
    for (int i = 0; i < 2000; i++) {
        if (before.cells[2 * i] == screen_cells[2 * i] && before.cells[2 * i + 1] == screen_cells[2 * i + 1])
            continue;
        c.cells++;
        c.min_bytes += utf8_length(cp437_to_unicode(screen_cells[2 * i]));
    }
    return c;
}

void BM_page_change(benchmark::State& state) {
    PtyTerminal& t = start_on_terminal();
    // The bytes of one page change, written bare as the reference.
    t.start_capture();
    next_page();
    std::string bare = t.stop_capture();

    uint64_t start = t.sync();
    double page_s = 0, bare_s = 0;
    for (auto _ : state) {
        auto a = steady::now();
        next_page();
        auto b = steady::now();
        for (size_t off = 0; off < bare.size();) {
            ssize_t n = write(t.slave_fd(), bare.data() + off, bare.size() - off);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        auto c = steady::now();
        page_s += seconds_between(a, b);
        bare_s += seconds_between(b, c);
        state.SetIterationTime(seconds_between(a, b));
    }
    uint64_t sent = t.sync() - start;
    double n = static_cast<double>(state.iterations());
    double page_bytes = (static_cast<double>(sent) - static_cast<double>(bare.size()) * n) / n;
    state.counters["bytes_per_page"] = page_bytes;
    state.counters["page_us"] = page_s / n * 1e6;
    state.counters["bare_write_us"] = bare_s / n * 1e6;
    state.counters["ratio_to_bare_write"] = page_s / bare_s;
}
BENCHMARK(BM_page_change)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Runs step once an iteration and sets the counters of the bytes it sent
// against the least it could have sent. An update that changes no cell, only
// the cursor, needs at least one byte (a backspace, or the glyph passed over
// written again). `prepare` runs before each step, its bytes not counted.
template <typename Step, typename Prepare>
void bytes_against_minimum(benchmark::State& state, Step step, Prepare prepare) {
    PtyTerminal& t = start_on_terminal();
    uint64_t sent = 0, least = 0, cells = 0;
    for (auto _ : state) {
        prepare();
        Snapshot before;
        uint64_t start = t.sync();
        auto a = steady::now();
        step();
        auto b = steady::now();
        sent += t.sync() - start;
        Change c = changed_since(before);
        cells += static_cast<uint64_t>(c.cells);
        least += c.cells > 0 ? c.min_bytes : 1;
        state.SetIterationTime(seconds_between(a, b));
    }
    double n = static_cast<double>(state.iterations());
    state.counters["bytes_sent"] = static_cast<double>(sent) / n;
    state.counters["changed_cells"] = static_cast<double>(cells) / n;
    state.counters["min_bytes"] = static_cast<double>(least) / n;
    state.counters["ratio"] = static_cast<double>(sent) / static_cast<double>(least);
}

void nothing() {}

void BM_bytes_pgdn(benchmark::State& state) {
    bytes_against_minimum(state, next_page, nothing);
}
BENCHMARK(BM_bytes_pgdn)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

// One arrow key, the cursor from the middle of the page one column on; the
// move back between steps is not counted.
void BM_bytes_arrow(benchmark::State& state) {
    const int key = state.range(0) != 0 ? K_RIGHT : K_LEFT;
    bytes_against_minimum(state, [&] { press(key); }, [] {
        ed.cur_x = 40;
        con_gotoxy(ed.cur_x + 1, ed.cur_y + 1);
        con_show();
    });
}
BENCHMARK(BM_bytes_arrow)->ArgName("right")->Arg(1)->Arg(0)->UseManualTime()->Iterations(500)
    ->Unit(benchmark::kMicrosecond);

// The quit question's window, opened with its text and closed again: two
// updates of the terminal, counted together.
void BM_bytes_window(benchmark::State& state) {
    bool open = false;
    bytes_against_minimum(state, [&] {
        if (!open) {
            win_open(19, 11, 42, 3, 0x17, 1, nullptr);
            win_puts("\n  Are you sure you want to quit (Y/N) :");
        } else {
            win_close();
            con_gotoxy(ed.cur_x + 1, ed.cur_y + 1);
        }
        con_show();
        open = !open;
    }, nothing);
    // Each iteration is half of an open and close.
    for (const char* name : {"bytes_sent", "changed_cells", "min_bytes"})
        state.counters[std::string(name) + "_open_close"] = state.counters[name].value * 2;
}
BENCHMARK(BM_bytes_window)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

} // namespace
