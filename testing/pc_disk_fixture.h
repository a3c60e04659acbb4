// What the disk stand-in tests share: image files made on the spot, in which
// every sector holds its own number, and a critical-error handler that records
// each question and answers it from a script.
#pragma once
#include "pc/crit_hook.h"
#include "pc/dos_disk_reset.h"
#include "pc/dos_version.h"
#include "pc/linux/fault.h"
#include "testing/pc_state.h"
#include "testing/pc_test_images.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

struct CritCall {
    uint16_t code;
    uint16_t device;
};

// One answer of the handler: Retry, or Abort with an error code. before runs
// first, as a user would put a disk in before pressing R.
struct CritAnswer {
    bool retry;
    int abort_code = 2;
    std::function<void()> before = nullptr;
};

class DiskFixture : public ::testing::Test {
protected:
    static inline std::vector<CritCall> calls;
    static inline std::deque<CritAnswer> script;
    ImageDir images;

    void SetUp() override {
        pc_state_reset();
        calls.clear();
        script.clear();
        crit_hook_install(&handler);
    }

    void TearDown() override {
        // Nothing stays open on an image of this case.
        pc_state_reset();
    }

    static int handler(uint16_t code, uint16_t device, void*) {
        calls.push_back({code, device});
        if (script.empty()) {
            ADD_FAILURE() << "unexpected critical error " << code;
            crit_hook_return_to_program(2);
            return 0;
        }
        CritAnswer answer = script.front();
        script.pop_front();
        if (answer.before) answer.before();
        if (answer.retry) return 1;
        crit_hook_return_to_program(answer.abort_code);
        return 0;
    }

    // The images of this case, in a directory of their own (see ImageDir).
    std::string path_of(const std::string& name) const { return images.path_of(name); }
    std::string make_image(const std::string& name, uint32_t sectors, uint32_t base = 0,
                           uint32_t filled = UINT32_MAX) {
        return images.make_image(name, sectors, base, filled);
    }
};
