// Injected faults (see fault.h). The plan counts the operations that match
// it and fails the ones it names; nothing here touches a disk or a file.
#include "pc/linux/fault.h"

namespace {
struct Plan {
    FaultOp op = FaultOp::any;
    int error = 0;
    int nth = 0;
    int times = 0;
    bool short_write = false;
};
Plan plan;
int counts[6] = {};
int matched = 0;

// Counts one operation; true when the plan falls on it.
bool planned(FaultOp op) {
    counts[static_cast<int>(op)]++;
    counts[static_cast<int>(FaultOp::any)] += op == FaultOp::any ? 0 : 1;
    if (plan.error == 0 && !plan.short_write) return false;
    if (plan.op != FaultOp::any && plan.op != op) return false;
    matched++;
    if (matched < plan.nth) return false;
    return plan.times < 0 || matched < plan.nth + plan.times;
}
} // namespace

void fault_inject(FaultOp op, int error, int nth, int times) {
    plan = Plan{op, error, nth, times, false};
    matched = 0;
}

void fault_inject_short_write(int nth, int times) {
    plan = Plan{FaultOp::write, 0, nth, times, true};
    matched = 0;
}

void fault_reset() {
    plan = Plan{};
    matched = 0;
    for (int& c : counts) c = 0;
}

int fault_check(FaultOp op) { return planned(op) && !plan.short_write ? plan.error : 0; }

int fault_check_write(size_t& length) {
    if (!planned(FaultOp::write)) return 0;
    if (plan.short_write) length /= 2;
    return plan.error;
}

int fault_count(FaultOp op) { return counts[static_cast<int>(op)]; }
