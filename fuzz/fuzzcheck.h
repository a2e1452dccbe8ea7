#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the run with a crash that libFuzzer records, input included, when a
// property of the code under test does not hold.
#define FUZZ_REQUIRE(condition, what)                                                                      \
    do {                                                                                                   \
        if (!(condition)) {                                                                                \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", what, __FILE__, __LINE__);              \
            std::abort();                                                                                  \
        }                                                                                                  \
    } while (false)
