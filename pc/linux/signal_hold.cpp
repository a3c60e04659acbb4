// Holding the signals on Linux: the ones another process or the terminal
// sends to end the program, and the job-control stops (SIGTSTP, SIGTTIN,
// SIGTTOU), are blocked, so that one that comes stays pending; unblocked
// again, it is delivered at once and takes its usual way (the terminal
// device's handler, curses' stop handling, or the default action). A save
// stopped half-way would keep its lock and leave the disk half old, half new
// for as long as nobody brings the job back; a stop that a SIGCONT follows
// while it is pending is dropped by the kernel, so then the save simply goes
// on. The signals the program's own faults raise, SIGSTOP (which cannot be
// held), and those that do nothing by default are never blocked: a fault
// blocked would end the process without its handler.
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
                    SIGCONT, SIGURG, SIGWINCH, SIGKILL, SIGSTOP})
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
