// Importing and exporting 64 MB against cat of the same file, in one run.
// read_bit and write_bit run in-process over the headless console, driven by
// the keys a user would press; read_bit reads the file cat reads, write_bit
// writes a file of its own as cat writes its copy. cat runs as its own process
// with the page cache warm, once into /dev/null and once into the copy. The
// four take turns, each after an idle pause (1.5 s unless the second argument
// says otherwise), as a user's command meets a machine that was idle. Each
// figure is the median of five, and the ratio ours/cat is of the
// throughputs: 1 is cat's speed.
//
//   files_bench [DIR [PAUSE]]
#include "core/editor_state.h"
#include "pc/far_memory.h"
#include "pc/linux/fault.h"
#include "pc/linux/headless_device.h"
#include "pc/linux/stand_in.h"
#include "testing/program_state.h"
#include "tools/import_export.h"
#include "ui/console.h"
#include "ui/window_stack.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int32_t size = 64 * 1024 * 1024;
constexpr int runs = 5;

HeadlessDevice dev;
std::string scratch;

// The records as a fresh start has them, around the one edit buffer, in the
// scratch directory.
void reset_records() {
    uint8_t* buffer = std::exchange(ed.edit_buf, nullptr);
    program_state_start(&dev);
    far_memory_set(size);
    if (chdir(scratch.c_str()) != 0) std::perror(scratch.c_str());
    ed.edit_buf = buffer;
    ed.buf_capacity = size;
    ed.data_len = size;
    dev.keys.clear();
}

// Keys for the characters of text (the scan code is not looked at), then Enter.
void type(const std::string& text) {
    for (char c : text) dev.push_key(static_cast<uint8_t>(c), 0);
    dev.push_key(13, 0x1C);
}

// In the browser F1 and the file's name, Enter to take it, then the count.
double time_command(void (*command)(), const char* name) {
    reset_records();
    dev.push_key(0, 0x3B);
    type(name);
    dev.push_key(13, 0x1C);
    type(std::to_string(size));
    auto t0 = std::chrono::steady_clock::now();
    command();
    auto t1 = std::chrono::steady_clock::now();
    if (!dev.keys.empty() || ws.win_top != -1) {
        std::fprintf(stderr, "the command did not run to its end\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(t1 - t0).count();
}

double time_cat(const char* from, const char* to) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>("cat"), const_cast<char*>(from), nullptr};
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    int status = 0;
    if (posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cat failed\n");
        std::exit(1);
    }
    auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double>(t1 - t0).count();
}

std::string read_whole(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figure {
    const char* name;
    std::function<double()> once;
    std::vector<double> times;
};

} // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "/tmp";
    const double pause = argc > 2 ? std::max(0.0, std::atof(argv[2])) : 1.5;
    scratch = dir + "/files_benchXXXXXX";
    if (mkdtemp(scratch.data()) == nullptr || chdir(scratch.c_str()) != 0) {
        std::perror(scratch.c_str());
        return 1;
    }
    far_memory_set(size);
    ed.edit_buf = far_alloc(size);
    ed.buf_capacity = size;
    if (ed.edit_buf == nullptr) return 1;
    uint32_t x = 12345;
    std::string bytes(size, '\0');
    for (char& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<char>(x >> 24);
    }
    std::ofstream("BIN_FILE", std::ios::binary) << bytes;

    std::vector<Figure> figures = {
        {"read_bit", [] { return time_command(read_bit, "BIN_FILE"); }, {}},
        {"cat > /dev/null", [] { return time_cat("BIN_FILE", "/dev/null"); }, {}},
        {"write_bit", [] { return time_command(write_bit, "OUT_FILE"); }, {}},
        {"cat > copy", [] { return time_cat("BIN_FILE", "COPY"); }, {}},
    };
    // A first round warms the page cache and makes both output files; then
    // the rounds take turns, so that a slow moment of the machine falls on
    // both sides alike.
    for (int round = 0; round <= runs; round++)
        for (Figure& f : figures) {
            std::this_thread::sleep_for(std::chrono::duration<double>(round > 0 ? pause : 0));
            double t = f.once();
            if (round > 0) f.times.push_back(t);
        }

    // The file was read into the buffer, and both copies hold it.
    bool same = std::memcmp(ed.edit_buf, bytes.data(), size) == 0 && read_whole("OUT_FILE") == bytes &&
                read_whole("COPY") == bytes;

    std::printf("files_bench: %d MiB, median of %d, each after an idle pause of %.1f s, %u threads\n",
                size >> 20, runs, pause, std::thread::hardware_concurrency());
    std::printf("%-16s %10s %10s %14s\n", "", "seconds", "MB/s", "ours/cat");
    for (size_t i = 0; i < figures.size(); i++) {
        double t = median(figures[i].times);
        std::printf("%-16s %10.4f %10.0f", figures[i].name, t, size / t / 1e6);
        if (i % 2 == 0) std::printf(" %14.2f", median(figures[i + 1].times) / t);
        std::printf("\n");
    }
    for (const char* name : {"BIN_FILE", "OUT_FILE", "COPY"}) std::remove(name);
    rmdir(scratch.c_str());
    if (!same) {
        std::fprintf(stderr, "the bytes moved are not the file's\n");
        return 1;
    }
    return 0;
}
