// The whole program on a terminal, timed from outside, beside the terminal
// hex editors people use today (hexedit and dhex) and beside a plain read of
// the same range. Each program runs in an 80 x 25 pseudo-terminal
// (TERM=xterm-256color, LANG=C.UTF-8) on the same 64,000,000-byte image, and
// this side reads what it draws:
//   - start-up: from the fork to the first frame, that is until a text the
//     frame must hold has been drawn (the marker) and until the last byte
//     before the output stays quiet for 50 ms (the end; the quiet window
//     itself is not counted);
//   - a key: from writing it (PgDn; Enter or Go of a string search with the
//     match near the end of the image) to its marker and to its end;
//   - resident memory: VmRSS of the program once the frame is drawn, and
//     again after the search.
// The output goes through a model of the screen, and a marker counts once it
// stands on the screen (on a given line, where that matters), however the
// program drew it: the image carries marker strings of its own on the last
// line of trelvox's first two pages, and the two other editors show the
// cursor's offset on their status lines.
//
// The runs take turns: one run of every program makes a round (in an order
// shuffled anew each round), and each start follows an idle pause (1.5 s
// unless --pause says otherwise), so that every program starts on a machine
// as idle as a user's, and a slow spell falls on all of them alike. Back to back, with no pause, a start
// finds the memory the last one freed still at hand, which a user's first
// start does not. Every figure is the median of N rounds, after one round to
// warm the page cache. A bare /bin/echo through the same pseudo-terminal
// gives the floor that fork, exec and this reader add to every start-up, and
// fresh_read (a C program that preads the range in 16 KB pieces into fresh
// memory) what reading the range costs any program that does it.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "pty_screen.h"

#ifndef TRELVOX_BINARY
#define TRELVOX_BINARY "build/release/trelvox"
#endif
#ifndef FRESH_READ_BINARY
#define FRESH_READ_BINARY "build/release/bench/proc/fresh_read"
#endif

namespace {

using steady = std::chrono::steady_clock;

constexpr int32_t image_size = 64000000;
constexpr int32_t match_at = 63999900; // the search pattern, 100 bytes before the end
constexpr char pattern[] = "zq-end-of-range-qz";
constexpr char pattern_hex[] = "7a712d656e642d6f662d72616e67652d717a";
constexpr int32_t first_mark_at = 1940; // trelvox's page 0, last line, column 20
constexpr char first_mark[] = "page-one-of-image";
constexpr int32_t next_mark_at = 2000 + 1940; // the same place on page 1
constexpr char next_mark[] = "NEXT+PAGE+DRAWN"; // differs from the first in every cell
constexpr int quiet_ms = 50;
constexpr int timeout_ms = 30000;
constexpr char pgdn[] = "\033[6~";

double ms_between(steady::time_point a, steady::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct PtyChild {
    pid_t pid = -1;
    int master = -1;
    steady::time_point spawned;
    bool ended = false;
    PtyScreen screen;
};

// A text that shows a response is complete, on a given row (0 is the top)
// or on any row (-1).
struct Marker {
    std::string text;
    int row = -1;
};

// Starts argv in a fresh 80 x 25 pseudo-terminal, with env (NAME=value)
// on top of this process's environment.
PtyChild spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    PtyChild child;
    child.spawned = steady::now();
    child.pid = forkpty(&child.master, nullptr, nullptr, &size);
    if (child.pid < 0) throw std::runtime_error("forkpty failed");
    if (child.pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return child;
}

void finish(PtyChild& child) {
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
    close(child.master);
}

struct Response {
    double early_ms = -1;  // until the early marker had been drawn, if one was asked for
    double marker_ms = -1; // until the marker had been drawn
    double end_ms = -1;    // until the last byte before the quiet
    size_t bytes = 0;
};

bool show_requested = false; // --show on: what each warm-up drew, as text, on stderr
bool show_text = false;

// Reads until the marker is on the screen and then nothing more has come for
// quiet_ms. An empty marker waits only for the quiet. The early marker, if
// any, is only timed: a frame drawn on the way, such as a progress window.
// A marker already on the screen would prove nothing, so it is refused.
Response await(PtyChild& child, steady::time_point from, const Marker& marker,
               const Marker& early = {}) {
    Response r;
    bool seen = marker.text.empty();
    if (!seen && child.screen.shows(marker.text, marker.row))
        throw std::runtime_error("\"" + marker.text + "\" is on the screen before the key");
    steady::time_point last = from;
    if (seen) r.marker_ms = 0;
    const steady::time_point deadline = from + std::chrono::milliseconds(timeout_ms);
    char buf[65536];
    while (!child.ended) {
        steady::time_point now = steady::now();
        int wait = seen ? quiet_ms - static_cast<int>(ms_between(last, now))
                        : static_cast<int>(ms_between(now, deadline));
        if (wait <= 0) break; // quiet after the marker, or out of time without it
        struct pollfd p {child.master, POLLIN, 0};
        int got = poll(&p, 1, wait);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) continue;
        ssize_t n = read(child.master, buf, sizeof buf);
        if (n <= 0) { // EIO: the program has ended and closed the terminal
            child.ended = true;
            break;
        }
        last = steady::now();
        r.bytes += static_cast<size_t>(n);
        child.screen.feed(buf, static_cast<size_t>(n));
        if (!early.text.empty() && r.early_ms < 0 && child.screen.shows(early.text, early.row))
            r.early_ms = ms_between(from, last);
        if (!seen && child.screen.shows(marker.text, marker.row)) {
            seen = true;
            r.marker_ms = ms_between(from, last);
        }
    }
    if (show_text)
        std::fprintf(stderr, "[%zu bytes, %d unknown sequences]\n%s\n", r.bytes, child.screen.unknown(),
                     child.screen.dump().c_str());
    if (!seen) throw std::runtime_error("no \"" + marker.text + "\" drawn");
    r.end_ms = ms_between(from, last);
    return r;
}

steady::time_point send(PtyChild& child, const std::string& keys) {
    steady::time_point t = steady::now();
    if (write(child.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("write to the terminal failed");
    return t;
}

long rss_kb(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

// How one program is driven. Each preparation is written and then waited
// out (its echo is not timed); the timed key follows.
struct Tool {
    std::string name;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    Marker start_marker;
    Marker early_marker; // a frame drawn before the start marker's
    bool interactive = false;
    Marker pgdn_marker;
    std::vector<std::string> search_prep;
    std::string search_key;
    Marker search_marker;
};

// A program timed only to its first frame.
Tool start_only(std::string name, std::vector<std::string> argv, std::vector<std::string> env,
                Marker marker) {
    Tool t;
    t.name = std::move(name);
    t.argv = std::move(argv);
    t.env = std::move(env);
    t.start_marker = std::move(marker);
    return t;
}

// An editor timed at start-up, PgDn and the search.
Tool editor(std::string name, std::vector<std::string> argv, std::vector<std::string> env,
            Marker start, Marker pgdn, std::vector<std::string> search_prep, std::string search_key,
            Marker found) {
    Tool t = start_only(std::move(name), std::move(argv), std::move(env), std::move(start));
    t.interactive = true;
    t.pgdn_marker = std::move(pgdn);
    t.search_prep = std::move(search_prep);
    t.search_key = std::move(search_key);
    t.search_marker = std::move(found);
    return t;
}

struct Sample {
    Response start, pgdn, search;
    long rss_start = -1, rss_search = -1;
};

Sample run_once(const Tool& tool) {
    Sample s;
    PtyChild child = spawn(tool.argv, tool.env);
    try {
        s.start = await(child, child.spawned, tool.start_marker, tool.early_marker);
        if (!child.ended) s.rss_start = rss_kb(child.pid);
        if (tool.interactive) {
            s.pgdn = await(child, send(child, pgdn), tool.pgdn_marker);
            for (const std::string& keys : tool.search_prep) await(child, send(child, keys), Marker{});
            s.search = await(child, send(child, tool.search_key), tool.search_marker);
            s.rss_search = rss_kb(child.pid);
        }
    } catch (...) {
        finish(child);
        throw;
    }
    finish(child);
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Figures {
    double start_early, start_marker, start_end, pgdn_marker, pgdn_end, search_marker, search_end;
    double rss_start, rss_search;
    size_t start_bytes, pgdn_bytes;
};

Figures figures_of(const std::vector<Sample>& all) {
    auto med = [&](auto pick) {
        std::vector<double> v;
        for (const Sample& s : all) v.push_back(static_cast<double>(pick(s)));
        return median(v);
    };
    Figures f{};
    f.start_early = med([](const Sample& s) { return s.start.early_ms; });
    f.start_marker = med([](const Sample& s) { return s.start.marker_ms; });
    f.start_end = med([](const Sample& s) { return s.start.end_ms; });
    f.pgdn_marker = med([](const Sample& s) { return s.pgdn.marker_ms; });
    f.pgdn_end = med([](const Sample& s) { return s.pgdn.end_ms; });
    f.search_marker = med([](const Sample& s) { return s.search.marker_ms; });
    f.search_end = med([](const Sample& s) { return s.search.end_ms; });
    f.rss_start = med([](const Sample& s) { return s.rss_start; });
    f.rss_search = med([](const Sample& s) { return s.rss_search; });
    f.start_bytes = static_cast<size_t>(med([](const Sample& s) { return s.start.bytes; }));
    f.pgdn_bytes = static_cast<size_t>(med([](const Sample& s) { return s.pgdn.bytes; }));
    return f;
}

void idle(double seconds) {
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// One warm-up run of every tool, then `runs` rounds in which each tool runs
// once after an idle pause. Each round takes the tools in an order of its
// own, shuffled from a fixed seed: what a start costs depends on what ran
// before it (memory freed a moment ago is at hand, memory long free may
// have been handed back to a virtual machine's host), so no tool always
// follows the same one. The samples, by tool.
std::vector<std::vector<Sample>> measure_all(const std::vector<Tool>& tools, int runs,
                                             double pause) {
    show_text = show_requested;
    for (const Tool& t : tools) run_once(t); // warms the page cache and the program's own files
    show_text = false;
    std::vector<std::vector<Sample>> all(tools.size());
    std::vector<size_t> order(tools.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::mt19937 shuffle(20240601);
    for (int round = 0; round < runs; round++) {
        std::shuffle(order.begin(), order.end(), shuffle);
        for (size_t i : order) {
            idle(pause);
            all[i].push_back(run_once(tools[i]));
        }
    }
    return all;
}

// The image: random bytes (a fixed seed, so every run sees the same disk),
// trelvox's page markers, and the pattern 100 bytes before the end. Where a
// marker lands, the page drawn before it is made to differ, so the marker's
// cells are all redrawn.
void make_image(const std::string& path) {
    std::vector<uint8_t> img(image_size);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (uint8_t& b : img) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<uint8_t>(x >> 24);
    }
    auto place = [&](int32_t at, const char* text, int32_t before) {
        size_t n = std::strlen(text);
        std::memcpy(&img[static_cast<size_t>(at)], text, n);
        for (size_t i = 0; i < n; i++)
            if (img[static_cast<size_t>(before) + i] == img[static_cast<size_t>(at) + i])
                img[static_cast<size_t>(before) + i] ^= 0x55;
    };
    place(first_mark_at, first_mark, next_mark_at);
    std::memcpy(&img[next_mark_at], next_mark, std::strlen(next_mark));
    place(match_at, pattern, 2000 + match_at % 2000);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(img.data(), 1, img.size(), f) != img.size() || std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + path);
}

// dhex asks for the keys at its first start unless a configuration names
// them: the sequences of xterm, and Enter as the terminal's line discipline
// hands it over.
void write_dhexrc(const std::string& home) {
    mkdir(home.c_str(), 0700);
    FILE* f = std::fopen((home + "/.dhexrc").c_str(), "w");
    if (f == nullptr) throw std::runtime_error("cannot write the dhex configuration");
    std::fputs("KEYF1:1b 4f 50\nKEYF2:1b 4f 51\nKEYF3:1b 4f 52\nKEYF4:1b 4f 53\n"
               "KEYF5:1b 5b 31 35 7e\nKEYF6:1b 5b 31 37 7e\nKEYF7:1b 5b 31 38 7e\n"
               "KEYF8:1b 5b 31 39 7e\nKEYF9:1b 5b 32 30 7e\nKEYF10:1b 5b 32 31 7e\n"
               "KEYESC:1b\nKEYBACKSPACE:7f\nKEYDEL:1b 5b 33 7e\nKEYENTER:0a\nKEYTAB:09\n"
               "KEYUP:1b 5b 41\nKEYDOWN:1b 5b 42\nKEYRIGHT:1b 5b 43\nKEYLEFT:1b 5b 44\n"
               "KEYPGUP:1b 5b 35 7e\nKEYPGDOWN:1b 5b 36 7e\nKEYHOME:1b 5b 48\nKEYEND:1b 5b 46\n",
               f);
    std::fclose(f);
}

bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

std::string ratio(double tool, double ours) {
    if (tool < 0 || ours <= 0) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", tool / ours);
    return b;
}

} // namespace

int main(int argc, char** argv) {
    std::string trelvox = TRELVOX_BINARY;
    std::string fresh_read = FRESH_READ_BINARY;
    int runs = 7;
    double pause = 1.5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--trelvox") == 0) trelvox = argv[i + 1];
        else if (std::strcmp(argv[i], "--reference") == 0) fresh_read = argv[i + 1];
        else if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--pause") == 0) pause = std::max(0.0, std::atof(argv[i + 1]));
        else if (std::strcmp(argv[i], "--show") == 0) show_requested = std::strcmp(argv[i + 1], "on") == 0;
    }
    char dir_template[] = "/tmp/pty_bench.XXXXXX";
    if (mkdtemp(dir_template) == nullptr) return 1;
    const std::string dir = dir_template, image = dir + "/disk.img", home = dir + "/home";
    int status = 0;
    try {
        make_image(image);
        write_dhexrc(home);
        const std::string drive = "DRIVE_A=" + image, size = std::to_string(image_size);

        // The order of the list is that of the first round.
        std::vector<Tool> tools = {
            start_only("/bin/echo (floor)", {"/bin/echo", "harness-floor"}, {}, {"harness-floor"}),
            start_only("fresh_read (plain read)", {fresh_read, image, size}, {}, {"fresh-read-done"}),
            start_only("trelvox, no range (splash)", {trelvox}, {drive}, {"Press any key to continue"}),
            start_only("trelvox A 0 2000 (one page)", {trelvox, "A", "0", "2000"}, {drive},
                       {first_mark, 24}),
        };
        const size_t reference = 1;
        // trelvox: the markers on the last line of its pages; the match is on
        // line 23 of the last page (the typed pattern, in the entry window, is not).
        Tool ours = editor("trelvox A 0 " + size, {trelvox, "A", "0", size}, {drive}, {first_mark, 24},
                           {next_mark, 24}, {"f", pattern}, "\r", {pattern, 23});
        ours.early_marker = {" Loading sectors "};
        const size_t mine_at = tools.size();
        tools.push_back(ours);
        // hexedit: Tab for an ASCII search, / for the entry; the status line
        // shows the cursor's offset. dhex: F2 for the search window, S for
        // its hexadecimal field, Enter, then Go; the offset is on the top line.
        if (on_path("hexedit"))
            tools.push_back(editor("hexedit", {"hexedit", image}, {}, {"--0x0/0x3D09000--", 24},
                                   {"--0x180/0x3D09000--", 24}, {"\t", "/", pattern}, "\r",
                                   {"--0x3D08F9C/0x3D09000--", 24}));
        if (on_path("dhex"))
            tools.push_back(editor("dhex", {"dhex", image}, {"HOME=" + home}, {"[       0/ 3D09000]", 0},
                                   {"[     170/ 3D09000]", 0},
                                   {"\033OQ", std::string("S") + pattern_hex + "\r"}, "G",
                                   {"[ 3D08F9C/ 3D09000]", 0}));

        const std::vector<std::vector<Sample>> samples = measure_all(tools, runs, pause);
        std::vector<Figures> figures;
        for (const auto& s : samples) figures.push_back(figures_of(s));
        const Figures& mine = figures[mine_at];

        std::printf("Each figure: the median of %d interleaved rounds, each start after an idle pause "
                    "of %.1f s, in ms (memory in kB); an 80 x 25 pty.\n\n",
                    runs, pause);
        std::printf("Start-up and resident memory (first frame: the first window drawn; marker: the\n"
                    "frame the program settles on; end: its last byte)\n");
        std::printf("%-30s %11s %10s %10s %8s %10s\n", "program", "first frame", "to marker", "to end", "bytes",
                    "VmRSS kB");
        auto start_row = [](const std::string& name, const Figures& f) {
            double first = f.start_early >= 0 ? f.start_early : f.start_marker;
            std::printf("%-30s %11.2f %10.2f %10.2f %8zu %10.0f\n", name.c_str(), first, f.start_marker,
                        f.start_end, f.start_bytes, f.rss_start);
        };
        for (size_t i = 0; i <= mine_at; i++) start_row(tools[i].name, figures[i]);
        std::printf("%-30s %11s %10s %10s %8s %10.0f\n", "  the same, after the search", "", "", "", "",
                    mine.rss_search);

        // The 64 MB start against the plain read of its range, round by round.
        std::vector<double> round_ratios;
        for (size_t r = 0; r < samples[mine_at].size(); r++)
            round_ratios.push_back(samples[reference][r].start.marker_ms /
                                   samples[mine_at][r].start.marker_ms);
        std::sort(round_ratios.begin(), round_ratios.end());
        std::printf("\nThe page of a 64,000,000-byte range against fresh_read of it (to marker):\n"
                    "  fresh_read / trelvox: %.2f (median of the rounds' ratios; lowest %.2f, highest %.2f)\n",
                    median(round_ratios), round_ratios.front(), round_ratios.back());

        std::printf("\nThe same 64,000,000-byte image in each editor (ratio: the tool over trelvox, "
                    "of the time to the end of the output)\n");
        std::printf("%-10s %-22s %10s %10s %8s %8s\n", "tool", "figure", "to marker", "to end", "bytes", "ratio");
        auto rows = [&](const char* name, const Figures& f) {
            std::printf("%-10s %-22s %10.2f %10.2f %8zu %8s\n", name, "start-up", f.start_marker, f.start_end,
                        f.start_bytes, ratio(f.start_end, mine.start_end).c_str());
            std::printf("%-10s %-22s %10.2f %10.2f %8zu %8s\n", name, "PgDn", f.pgdn_marker, f.pgdn_end,
                        f.pgdn_bytes, ratio(f.pgdn_end, mine.pgdn_end).c_str());
            std::printf("%-10s %-22s %10.2f %10.2f %8s %8s\n", name, "search (match at end)", f.search_marker,
                        f.search_end, "", ratio(f.search_end, mine.search_end).c_str());
            std::printf("%-10s %-22s %10.0f %10.0f %8s %8s\n", name, "VmRSS kB: start/search", f.rss_start,
                        f.rss_search, "", ratio(f.rss_search, mine.rss_search).c_str());
        };
        for (size_t i = mine_at; i < tools.size(); i++)
            rows(i == mine_at ? "trelvox" : tools[i].name.c_str(), figures[i]);
        for (const char* name : {"hexedit", "dhex"})
            if (!on_path(name)) std::printf("(%s is not installed: left out)\n", name);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pty_bench: %s\n", e.what());
        status = 1;
    }
    unlink((home + "/.dhexrc").c_str());
    rmdir(home.c_str());
    unlink(image.c_str());
    rmdir(dir.c_str());
    return status;
}
