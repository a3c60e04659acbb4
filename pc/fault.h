// Injected faults: make chosen disk or file operations of the stand-ins fail
// with a chosen system error, as a worn floppy, a full disk or a write-protect
// tab would. Tests run as root, where file modes stop nothing, so read-only,
// missing and failing media are shown this way.
#pragma once

enum class FaultOp { any, open, read, write, sync, close };

// From the nth matching operation on (1-based, counted from the last
// fault_reset), `times` operations fail with errno `error` (times < 0: all of
// them). One plan at a time.
void fault_inject(FaultOp op, int error, int nth = 1, int times = 1);
void fault_reset();

// Each stand-in calls this once per operation it makes. Returns 0 to go on, or
// the errno that the operation must fail with.
int fault_check(FaultOp op);

// How many operations of the kind the stand-ins made since fault_reset.
int fault_count(FaultOp op);
