// The main of the program's test binary: GoogleTest's, after a look at the
// program's records as they stand before any test, with one option of its
// own: --regen-golden writes every golden screen a test compares from the
// screen the test found, instead of comparing (scripts/regen-golden.sh).
#include "testing/golden_screen.h"
#include "testing/pc_test_images.h"
#include "testing/program_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // The tests name the drives they use: none comes from the environment
    // they were started in.
    clear_drives();
    fresh_program_state_take();
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--regen-golden") == 0) {
            golden_regenerate(true);
        } else {
            std::fprintf(stderr, "%s: unknown option %s\n", argv[0], argv[i]);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
