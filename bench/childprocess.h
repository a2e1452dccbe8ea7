#pragma once

#include <chrono>
#include <string>
#include <vector>

// A program run to its end, its standard output read whole.
struct TChildRun {
    std::string out;
    // Just before the program was started (steady clock: CLOCK_MONOTONIC,
    // the clock a child reads too).
    std::chrono::steady_clock::time_point started;
};

// Runs `argv` (argv[0] looked up in PATH when it holds no "/") with this
// process's environment. Throws std::runtime_error when it cannot start, or
// when it ends by a signal or with a status other than 0.
TChildRun RunChild(const std::vector<std::string>& argv);
