// The critical-error hook. DOS keeps one handler vector; Abort from the handler
// unwinds the DOS call with an error code. With no unwinding to do here, the
// stand-in that raised the error learns of the Abort when the handler returns.
#include "pc/crit_hook.h"
#include "pc/linux/stand_in.h"

#include <cerrno>

namespace {
CritHandler installed = nullptr;
bool aborted = false;
int abort_code = 0;
} // namespace

void crit_hook_install(CritHandler handler) { installed = handler; }
CritHandler crit_hook_installed() { return installed; }

void crit_hook_return_to_program(int error_code) {
    aborted = true;
    abort_code = error_code;
}

bool crit_hook_raise(uint16_t error_code, uint16_t device_word) {
    if (installed == nullptr) {
        errno = EIO;
        return false;
    }
    aborted = false;
    int answer = installed(error_code, device_word, nullptr);
    if (aborted) {
        aborted = false;
        errno = abort_code;
        return false;
    }
    if (answer == 1) return true;
    // Ignore and Fail are not offered; anything else fails the call.
    errno = EIO;
    return false;
}
