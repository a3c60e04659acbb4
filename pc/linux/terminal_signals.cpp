// The terminal device's way out through a signal. A signal that ends the
// process may come at any instruction, in the middle of a curses call, so
// what the handler needs is prepared beforehand: the bytes that take the
// terminal out of its alternate screen and raw keys, and the modes it had.
// The handler then only calls write and tcsetattr, puts back the action it
// found and sends the signal again, so that the process ends by it as it
// would have without us and the shell sees which one.
#include "pc/linux/terminal_signals.h"

#include <csignal>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

char exit_sequence[512];
size_t exit_sequence_len = 0;
int out_fd = -1, in_fd = -1;
struct termios saved_modes;
bool have_saved_modes = false;
struct sigaction previous_actions[NSIG];
bool installed[NSIG];
struct sigaction previous_xfsz;
bool xfsz_ignored = false;
// A stack of its own for the handler, so a stack that ran over still gets
// the terminal back.
alignas(16) char handler_stack[64 * 1024];
bool own_handler_stack = false;

// Every signal whose default action ends the process; the ones that stop it
// or do nothing are left alone. SIGKILL cannot be caught.
bool ends_the_process(int sig) {
    switch (sig) {
    case SIGKILL: case SIGSTOP: case SIGTSTP: case SIGTTIN: case SIGTTOU:
    case SIGCHLD: case SIGCONT: case SIGURG: case SIGWINCH: case SIGXFSZ:
        return false;
    default:
        return true;
    }
}

// A fault of the processor comes back when the faulting instruction runs
// again; the others have to be sent once more.
bool is_fault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

extern "C" void on_fatal_signal(int sig, siginfo_t* info, void*) {
    if (out_fd >= 0 && exit_sequence_len > 0) {
        ssize_t n = write(out_fd, exit_sequence, exit_sequence_len);
        (void)n;
    }
    if (have_saved_modes) tcsetattr(in_fd, TCSANOW, &saved_modes);
    // The handler found at start (the default action, or a sanitizer's
    // report) takes it from here.
    sigaction(sig, &previous_actions[sig], nullptr);
    if (is_fault(sig) && info != nullptr && info->si_code > 0) return;
    raise(sig); // delivered once the handler returns
}

} // namespace

void terminal_signals_install(int in, int out) {
    in_fd = in;
    out_fd = out;
    exit_sequence_len = 0;
    have_saved_modes = tcgetattr(in_fd, &saved_modes) == 0;
    stack_t old {};
    if (sigaltstack(nullptr, &old) == 0 && (old.ss_flags & SS_DISABLE)) {
        stack_t mine {};
        mine.ss_sp = handler_stack;
        mine.ss_size = sizeof handler_stack;
        own_handler_stack = sigaltstack(&mine, nullptr) == 0;
    }
    struct sigaction act {};
    act.sa_sigaction = on_fatal_signal;
    act.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigfillset(&act.sa_mask);
    for (int sig = 1; sig < NSIG; sig++) {
        installed[sig] = false;
        if (!ends_the_process(sig)) continue;
        if (sigaction(sig, nullptr, &previous_actions[sig]) != 0) continue; // reserved by the C library
        if (!(previous_actions[sig].sa_flags & SA_SIGINFO) && previous_actions[sig].sa_handler == SIG_IGN)
            continue; // started under nohup, say
        installed[sig] = sigaction(sig, &act, nullptr) == 0;
    }
    // A file grown past the size limit fails its write with EFBIG, which the
    // file tools report, instead of ending the program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    xfsz_ignored = sigaction(SIGXFSZ, &ignore, &previous_xfsz) == 0;
}

void terminal_signals_add_exit(const char* bytes) {
    size_t n = strlen(bytes);
    if (exit_sequence_len + n > sizeof exit_sequence) return;
    memcpy(exit_sequence + exit_sequence_len, bytes, n);
    exit_sequence_len += n;
}

void terminal_signals_remove() {
    for (int sig = 1; sig < NSIG; sig++)
        if (installed[sig]) sigaction(sig, &previous_actions[sig], nullptr);
    if (xfsz_ignored) sigaction(SIGXFSZ, &previous_xfsz, nullptr);
    xfsz_ignored = false;
    if (own_handler_stack) {
        stack_t off {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        own_handler_stack = false;
    }
    out_fd = -1;
    have_saved_modes = false;
}

void terminal_signals_hang_up() {
    signal(SIGHUP, SIG_DFL);
    // Also while a save holds the signals: nobody is left to answer it.
    sigset_t hup;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    sigprocmask(SIG_UNBLOCK, &hup, nullptr);
    raise(SIGHUP);
    _exit(128 + SIGHUP);
}
