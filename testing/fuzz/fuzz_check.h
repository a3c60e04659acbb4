// The check of a fuzz target: a broken promise stops the run with the line
// and the condition, and libFuzzer keeps the input that broke it.
#pragma once
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

// For the harness's own loops over images and buffers: their compares tell
// the fuzzer nothing about the code under test and only slow it down.
#define FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))
