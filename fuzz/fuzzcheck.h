#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Stops the run with a crash that libFuzzer records, input included, when a
// property of the code under test does not hold.
#define FUZZ_REQUIRE(condition, what)                                                                      \
    do {                                                                                                   \
        if (!(condition)) {                                                                                \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", what, __FILE__, __LINE__);              \
            std::abort();                                                                                  \
        }                                                                                                  \
    } while (false)

// A name template for mkstemp/mkdtemp in the temporary folder the run was
// given (TMPDIR, which the fuzz script points into its own work folder, so
// that what a run leaves is removed with it), else /tmp.
inline std::string ScratchTemplate(const char* stem)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/" + stem + "XXXXXX";
}
