#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

class TBenchSpools;
class TBenchWindow;

// Each registers its benchmarks with Google Benchmark; the objects must
// outlive the run.
void RegisterBaselines(const TBenchSpools& spools);
void RegisterLoadBenchmarks(const TBenchSpools& spools, TBenchWindow& window);
void RegisterPaintBenchmark();
void RegisterHeaderBenchmarks(const TBenchSpools& spools, TBenchWindow& window);
void RegisterPeakMemoryBenchmark(const TBenchSpools& spools);
void RegisterSearchBenchmark(const TBenchSpools& spools);

// The child process of the memory figure: loads `path` as a ".txt" spool in
// a window like the program's, shows page `page`, and prints its peak
// resident memory in bytes. Needs a QApplication.
int RunPeakMemoryChild(const char* path, const char* page);
inline constexpr const char* kPeakMemoryChildFlag = "--peak-memory-child";

// Repetitions of every figure, and of the memory figure, whose child
// process loads 200 MB each time; the table shows their medians.
inline constexpr int kRepetitions = 7;
inline constexpr int kMemoryRepetitions = 3;

// A benchmark timed by the wall clock in milliseconds, repeated, reported as
// its aggregates.
inline benchmark::internal::Benchmark* RegisterFigure(const std::string& name,
                                                      std::function<void(benchmark::State&)> body)
{
    return benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
}
