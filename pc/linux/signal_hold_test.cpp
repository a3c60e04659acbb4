// Holding the signals, in a child process that sends itself the signal: it
// lives on while held, and ends or stops by that signal once released.
#include "pc/signal_hold.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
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

// A stop of the job waits for the release as an end does, also when the
// screen is updated meanwhile (curses sets SIGTSTP aside as ignored while it
// updates, which throws a pending one away); a stop that a SIGCONT follows
// while it waits is gone, so the work goes on to its end. The child has a
// process group of its own below ours: in a group that no shell watches
// over, the kernel would drop the stop anyway, held or not.
TEST(SignalHold, AJobStopWaitsForTheReleaseAndAContinueMeanwhileCancelsIt) {
    struct Case {
        int sig;
        bool continued;     // a SIGCONT comes while the stop is held
        bool screen_update; // then SIGTSTP is ignored for a moment, as curses does
    };
    const Case cases[] = {{SIGTSTP, false, false}, {SIGTTIN, false, false}, {SIGTTOU, false, false},
                          {SIGTSTP, false, true},  {SIGTSTP, true, false},  {SIGTTIN, true, false},
                          {SIGTTOU, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(sigabbrev_np(c.sig)) + (c.continued ? ", then CONT" : "") +
                     (c.screen_update ? ", then a screen update" : ""));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            dup2(fds[1], 1);
            setpgid(0, 0);
            signals_hold();
            kill(getpid(), c.sig);
            if (c.continued) kill(getpid(), SIGCONT);
            if (c.screen_update) {
                struct sigaction ignore {}, kept {};
                ignore.sa_handler = SIG_IGN;
                sigaction(SIGTSTP, &ignore, &kept);
                sigaction(SIGTSTP, &kept, nullptr);
            }
            say('a'); // still running while held
            signals_release();
            say('b'); // after the stop, once continued
            _exit(0);
        }
        close(fds[1]);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        auto said = [&] {
            std::string out;
            char ch;
            while (read(fds[0], &ch, 1) == 1) out += ch;
            return out;
        };
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
        if (c.continued) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            EXPECT_EQ(said(), "ab");
        } else {
            ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
            EXPECT_EQ(WSTOPSIG(status), c.sig);
            EXPECT_EQ(said(), "a") << "stopped where it was released";
            kill(pid, SIGCONT);
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            EXPECT_EQ(said(), "b");
        }
        if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        close(fds[0]);
    }
}

} // namespace
