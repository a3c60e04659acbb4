// Injected faults for the stand-ins (see fault.h).
#include "pc/fault.h"

namespace {
struct Plan {
    FaultOp op = FaultOp::any;
    int error = 0;
    int nth = 0;
    int times = 0;
};
Plan plan;
// One counter per FaultOp value; the one for "any" holds the total.
int counts[6] = {};
int matched = 0;
} // namespace

// Restarts the matching but keeps the operation counts, which only fault_reset clears.
void fault_inject(FaultOp op, int error, int nth, int times) {
    plan = Plan{op, error, nth, times};
    matched = 0;
}

void fault_reset() {
    plan = Plan{};
    matched = 0;
    for (int& c : counts) c = 0;
}

int fault_check(FaultOp op) {
    counts[static_cast<int>(op)]++;
    counts[static_cast<int>(FaultOp::any)] += op == FaultOp::any ? 0 : 1;
    if (plan.error == 0) return 0;
    if (plan.op != FaultOp::any && plan.op != op) return 0;
    matched++;
    if (matched < plan.nth) return 0;
    // With nth 2 and times 1, match 2 fails and match 3 passes, so a retry succeeds.
    if (plan.times >= 0 && matched >= plan.nth + plan.times) return 0;
    return plan.error;
}

int fault_count(FaultOp op) { return counts[static_cast<int>(op)]; }
