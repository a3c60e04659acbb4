// For tests that hand the program a FIFO where it expects a file: the call
// runs on a thread of its own, so that a test whose call hangs in the open of
// the FIFO (waiting for the other end) fails instead of hanging for good.
// Shared by the tests of the file stand-ins and of the file tools.
#pragma once
#include <atomic>
#include <chrono>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Runs call and waits at most `limit` for it to end. When the time is up, the
// FIFO at `fifo` is opened at both ends again and again, which frees an open
// waiting at either end, and whatever is written into it is thrown away,
// until the call ends. Returns whether it ended in time; an exception of the
// call is thrown again here.
inline bool ends_in_time(const std::string& fifo, const std::function<void()>& call,
                         std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    // A writer freed that way may write after the last reader has gone.
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
    std::atomic<bool> done{false};
    std::exception_ptr thrown;
    std::thread worker([&] {
        try {
            call();
        } catch (...) {
            thrown = std::current_exception();
        }
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const bool in_time = done;
    while (!done) {
        const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        char sink[4096];
        for (int i = 0; i < 5; i++) {
            while (fd >= 0 && read(fd, sink, sizeof sink) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (fd >= 0) close(fd);
    }
    worker.join();
    sigaction(SIGPIPE, &saved, nullptr);
    if (thrown) std::rethrow_exception(thrown);
    return in_time;
}
