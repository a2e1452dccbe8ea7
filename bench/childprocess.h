#pragma once

#include <chrono>
#include <map>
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

// A child's figures: one "name value" line each, as it prints them. A name
// printed twice keeps its last value.
std::map<std::string, double> ChildFigures(const std::string& out);

// What a child measures of itself: a field of /proc/self/status in bytes ("VmHWM": the peak resident size,
// file pages mapped into the process included; "VmRSS": the resident size).
// Throws std::runtime_error when the field is not there.
double StatusBytes(const char* field);
// From now on VmHWM is the peak since this moment. Throws std::runtime_error
// when the kernel refuses.
void ResetPeakResidentSize();
