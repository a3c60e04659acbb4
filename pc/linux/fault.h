// Injected faults: make chosen disk or file operations fail with a chosen
// system error, as a worn floppy, a full disk or a write-protect tab would.
// Tests run as root, where file modes stop nothing, so read-only, missing and
// failing media are shown this way. One plan serves every piece of code that
// touches a disk or a file, the stand-ins of pc/ and rootsort's own image
// access alike; it is a library of its own, which needs nothing else of pc/.
#pragma once
#include <cstddef>

enum class FaultOp { any, open, read, write, sync, close };

// From the nth matching operation on (1-based, counted from the last
// fault_reset), `times` operations fail with errno `error` (times < 0: all of
// them). One plan at a time.
void fault_inject(FaultOp op, int error, int nth = 1, int times = 1);

// A write the medium takes only part of, as a worn disk may: from the nth
// write on, `times` writes move only the first half of their bytes. Only
// code that checks its writes with fault_check_write sees it.
void fault_inject_short_write(int nth = 1, int times = 1);

void fault_reset();

// Each piece of code under the plan calls this once per operation it makes.
// Returns 0 to go on, or the errno that the operation must fail with.
int fault_check(FaultOp op);

// fault_check(FaultOp::write) for a write of `length` bytes; a short write of
// the plan cuts `length` to what the medium takes, and the write goes on.
int fault_check_write(size_t& length);

// How many operations of the kind were checked since fault_reset.
int fault_count(FaultOp op);
