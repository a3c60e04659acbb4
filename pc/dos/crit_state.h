// What the DOS services learn from the critical-error handler: whether it
// answered Abort during their DOS call, and the error code it chose then.
#pragma once
#include <cstdint>

// Marks the start of a DOS call that may raise a critical error.
void crit_call_begin();
// Whether the handler answered Abort since then.
bool crit_call_aborted();
// errno for a DOS call that failed with dos_code (AX): the handler's code
// after an Abort, else the number of the DOS error. Ends the call's record.
int dos_failure_errno(uint16_t dos_code);
// While quiet, a critical error is answered without the handler's window,
// as an Abort would answer it: for a question the program asks DOS on the
// way to an operation that reports its own failure.
void crit_call_quiet(bool quiet);
