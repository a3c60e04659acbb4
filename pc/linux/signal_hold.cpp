// Holding the signals on Linux: the ones another process or the terminal
// sends to end the program are blocked, so that one that comes stays
// pending; unblocked again, it is delivered at once and takes its usual way
// (the terminal device's handler, or the default action). The signals the
// program's own faults raise, and those that stop or do nothing, are never
// blocked: a fault blocked would end the process without its handler.
#include "pc/signal_hold.h"

#include <csignal>
#include <initializer_list>

namespace {

int depth = 0;
sigset_t before;

sigset_t held_signals() {
    sigset_t set;
    sigfillset(&set);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGPIPE, SIGXFSZ, SIGCHLD,
                    SIGCONT, SIGURG, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGKILL, SIGSTOP})
        sigdelset(&set, sig);
    return set;
}

} // namespace

void signals_hold() {
    if (depth++ > 0) return;
    const sigset_t set = held_signals();
    sigprocmask(SIG_BLOCK, &set, &before);
}

void signals_release() {
    if (depth == 0 || --depth > 0) return;
    sigprocmask(SIG_SETMASK, &before, nullptr);
}
