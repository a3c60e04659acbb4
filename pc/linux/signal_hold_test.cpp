// Holding the signals, in a child process that sends itself the signal: it
// lives on while held, and ends by that signal once released.
#include "pc/signal_hold.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs body in a child whose standard output is a pipe; returns what it
// wrote, and its wait status in *status.
template <typename Body>
std::string in_child(Body body, int* status) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        body();
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char c;
    while (read(fds[0], &c, 1) == 1) out += c;
    close(fds[0]);
    waitpid(pid, status, 0);
    return out;
}

void say(char c) { (void)!write(1, &c, 1); }

class SignalHold : public testing::TestWithParam<int> {};

TEST_P(SignalHold, HeldUntilTheLastReleaseThenEndsTheProcess) {
    const int sig = GetParam();
    int status = 0;
    std::string said = in_child([sig] {
        signals_hold();
        signals_hold();
        kill(getpid(), sig);
        say('a'); // still here while held
        signals_release();
        say('b'); // the inner release lets nothing through
        signals_release();
        say('c'); // never: the signal ended the process
    }, &status);
    EXPECT_EQ(said, "ab");
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalHold, testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

TEST(SignalHold, WithoutHoldTheSignalEndsTheProcessAtOnce) {
    int status = 0;
    std::string said = in_child([] {
        signals_hold();
        signals_release();
        kill(getpid(), SIGTERM);
        say('a');
    }, &status);
    EXPECT_EQ(said, "");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

} // namespace
