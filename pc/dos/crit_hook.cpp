// The critical-error hook on DOS. The handler is installed on INT 24h (INT
// 21h 25h), and INT 23h is taken over so that Ctrl+C and Ctrl+Break never
// end the program; DOS puts both vectors back from the PSP when the program
// ends. The handler runs inside a DOS call, on a stack of its own, and uses
// only the BIOS and video memory. Its Retry answers 1; its Abort answers 3,
// fail, so that the DOS call returns to the program as a failure, and the
// error code the handler chose is kept for the program's wrapper of that
// call to report as errno. A character device offers no fail: DOS goes on
// with the call after Ignore and meets the error again at the next byte, so
// once the user has answered Abort, the rest of that call's errors are
// answered at once, without a window, and the wrapper reports the failure.
#include "pc/crit_hook.h"

#include "pc/dos/crit_state.h"
#include "dosrt/error_text.h"
#include "dosrt/interrupt.h"
#include "dosrt/program.h"

#include <cerrno>

extern "C" {
void dos_int24_entry();
void dos_int23_entry();
}

namespace {
CritHandler installed = nullptr;
bool aborted = false;
int abort_code = 0;
bool pending = false; // an Abort since the last crit_call_begin
int pending_code = 0;
bool quiet = false;

// INT 24h flags in AH: the answers the failing operation allows.
constexpr uint8_t fail_allowed = 0x08;
constexpr uint8_t ignore_allowed = 0x20;

void set_vector(uint8_t vector, void (*entry)()) {
    Regs r;
    r.eax = vector;
    r.edx = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry));
    r.ds = dos_psp_segment; // the code's segment
    dos_call(0x25, r);
}
} // namespace

void crit_hook_install(CritHandler handler) {
    installed = handler;
    set_vector(0x24, dos_int24_entry);
    set_vector(0x23, dos_int23_entry);
}

CritHandler crit_hook_installed() { return installed; }

void crit_hook_return_to_program(int error_code) {
    aborted = true;
    abort_code = error_code;
}

namespace {
// Fail where DOS allows it; an operation that allows only Ignore gets
// Ignore, and its wrapper still reports the failure.
uint8_t abort_answer(uint8_t flags) {
    if (!(flags & fail_allowed) && (flags & ignore_allowed)) return 0;
    return 3;
}
} // namespace

extern "C" uint8_t crit_dispatch(uint32_t ax, uint32_t di) {
    const auto flags = static_cast<uint8_t>(ax >> 8);
    // This call was aborted already: no window, no beep.
    if (pending) return abort_answer(flags);
    // Bit 15 of the device word is bit 7 of AH: clear for a disk, whose
    // drive is in AL.
    const auto device = static_cast<uint16_t>(ax);
    const auto code = static_cast<uint16_t>(di & 0xFF);
    aborted = false;
    const int answer = installed != nullptr && !quiet ? installed(code, device, nullptr) : 0;
    if (!aborted && answer == 1) return 1;
    pending = true;
    pending_code = aborted ? abort_code : EIO;
    aborted = false;
    return abort_answer(flags);
}

void crit_call_begin() { pending = false; }

void crit_call_quiet(bool q) { quiet = q; }

bool crit_call_aborted() { return pending; }

int dos_failure_errno(uint16_t dos_code) {
    if (pending) {
        pending = false;
        return pending_code;
    }
    return errno_of_dos_error(dos_code);
}
