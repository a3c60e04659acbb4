// One load or one save of a disk range, timed in the process: the program's
// own load_sectors and save_sectors over the headless console, with drive A:
// the image named on the command line. load reads into the fresh edit
// buffer, as the first load after start-up does, so the pages of the buffer
// are allocated as it fills; reload times a second load into the buffer the
// first one filled. The save first loads the range (untimed), changes every
// byte of it, then times the save, its closing sync included. Prints the
// seconds the call took; exits 1 when it failed (an error box waits for a
// key, which the empty key script refuses).
//
//   disk_bench load|reload|save IMAGE [LENGTH [START_SECTOR]]
#include "core/editor_state.h"
#include "disk/load_save.h"
#include "pc/console_device.h"
#include "pc/far_memory.h"
#include "pc/linux/headless_device.h"
#include "testing/program_state.h"
#include "ui/console.h"
#include "ui/window_stack.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

double seconds_of(void (*call)()) {
    const auto start = std::chrono::steady_clock::now();
    call();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc < 3 || (mode != "load" && mode != "reload" && mode != "save")) {
        std::fprintf(stderr, "usage: disk_bench load|reload|save IMAGE [LENGTH [START_SECTOR]]\n");
        return 2;
    }
    HeadlessDevice device;
    program_state_start(&device);
    setenv("DRIVE_A", argv[2], 1);

    const int32_t length = argc > 3 ? static_cast<int32_t>(std::atol(argv[3])) : far_free_size();
    ed.edit_buf = far_alloc(far_free_size());
    ed.buf_capacity = far_free_size();
    ed.disk_drive = 0;
    ed.start_sector = argc > 4 ? static_cast<int32_t>(std::atol(argv[4])) : 0;
    ed.data_len = length;
    if (ed.edit_buf == nullptr || length <= 0 || length > ed.buf_capacity) {
        std::fprintf(stderr, "disk_bench: no buffer for %ld bytes\n", static_cast<long>(length));
        return 2;
    }

    try {
        if (mode != "load") {
            load_sectors();
            if (ed.data_len != length) throw std::runtime_error("the first load failed");
        }
        double seconds = 0;
        if (mode == "save") {
            for (int32_t i = 0; i < length; i++) ed.edit_buf[i] = static_cast<uint8_t>(~ed.edit_buf[i]);
            seconds = seconds_of(&save_sectors);
        } else {
            seconds = seconds_of(&load_sectors);
            if (ed.data_len != length) throw std::runtime_error("the load failed");
        }
        std::printf("%.6f\n", seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "disk_bench: %s: %s\n", argv[1], e.what());
        return 1;
    }
    console_device_set(nullptr);
    far_free(ed.edit_buf);
    return 0;
}
