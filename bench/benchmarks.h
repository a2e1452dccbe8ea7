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
void RegisterWindowBenchmarks(const TBenchSpools& spools);
void RegisterInventoryBenchmarks(const TBenchSpools& spools);
void RegisterSearchBenchmark(const TBenchSpools& spools);
void RegisterTableSaveBenchmarks(const TBenchSpools& spools);
void RegisterFolderWindowBenchmarks(const TBenchSpools& spools);
void RegisterCheckBenchmarks(const TBenchSpools& spools);

// Repetitions of every figure; the table shows their medians.
inline constexpr int kRepetitions = 7;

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
