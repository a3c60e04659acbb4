// Holding the signals on Linux: the ones another process or the terminal
// sends to end the program, and the stops a background job gets at the
// terminal (SIGTTIN, SIGTTOU), are blocked, so that one that comes stays
// pending; unblocked again, it is delivered at once and takes its usual way
// (the terminal device's handler or the default action). A stop sent to
// the job (SIGTSTP) is noted by a handler of our own instead, and sent
// again at the release, to whatever handled it before (curses gives the
// terminal back, then stops): curses sets SIGTSTP aside as ignored while it
// updates the screen, which would throw a blocked, pending one away at the
// save's next progress. A save stopped half-way would keep its lock and
// leave the disk half old, half new for as long as nobody brings the job
// back. A SIGCONT that comes while a stop is held cancels it, as the kernel
// cancels a pending stop. The signals the program's own faults raise,
// SIGSTOP (which cannot be held), and those that do nothing by default are
// never blocked: a fault blocked would end the process without its handler.
#include "pc/signal_hold.h"

#include <csignal>
#include <initializer_list>

namespace {

int depth = 0;
sigset_t before;
struct sigaction tstp_before, cont_before;
bool tstp_noted_here = false;
volatile sig_atomic_t stop_asked = 0;

sigset_t held_signals() {
    sigset_t set;
    sigfillset(&set);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGPIPE, SIGXFSZ, SIGCHLD,
                    SIGCONT, SIGURG, SIGWINCH, SIGTSTP, SIGKILL, SIGSTOP})
        sigdelset(&set, sig);
    return set;
}

extern "C" void note_stop(int) { stop_asked = 1; }
extern "C" void note_continue(int) { stop_asked = 0; }

} // namespace

void signals_hold() {
    if (depth++ > 0) return;
    stop_asked = 0;
    // A stop that was ignored from the start stays ignored.
    tstp_noted_here = sigaction(SIGTSTP, nullptr, &tstp_before) == 0 && tstp_before.sa_handler != SIG_IGN;
    if (tstp_noted_here) {
        struct sigaction note {};
        sigemptyset(&note.sa_mask);
        note.sa_flags = SA_RESTART;
        note.sa_handler = note_stop;
        sigaction(SIGTSTP, &note, nullptr);
        note.sa_handler = note_continue;
        sigaction(SIGCONT, &note, &cont_before);
    }
    const sigset_t set = held_signals();
    sigprocmask(SIG_BLOCK, &set, &before);
}

void signals_release() {
    if (depth == 0 || --depth > 0) return;
    if (tstp_noted_here) {
        sigaction(SIGTSTP, &tstp_before, nullptr);
        sigaction(SIGCONT, &cont_before, nullptr);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (tstp_noted_here && stop_asked) raise(SIGTSTP);
}
