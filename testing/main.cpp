// The main of the program's test binary: GoogleTest's, with one option of
// its own. --regen-golden writes every golden screen a test compares from
// the screen the test found, instead of comparing (scripts/regen-golden.sh).
#include "testing/golden_screen.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv) {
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
