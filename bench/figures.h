#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class TBenchSpools;

// The benchmark names the table looks up.
namespace BenchName {
inline std::string Memchr(const std::string& file) { return "baseline/memchr/" + file; }
inline std::string Wc(const std::string& file) { return "baseline/wc-l/" + file; }
inline std::string Load(const std::string& file) { return "load/" + file; }
inline const std::string PageTurnLast = "pageturn/big.txt/last";
inline const std::string PageTurnMiddle = "pageturn/big.txt/middle";
inline const std::string PageTurnSecond = "pageturn/big.txt/2";
inline const std::string Paint = "paint/1920x1080";
inline const std::string PeakMemory = "memory/big.txt/last";
inline const std::string FindCase = "find/big.txt/case";
inline const std::string FindAnyCase = "find/big.txt/anycase";
inline const std::string HeaderRepaint = "repaint/header/longheader.txt";
} // namespace BenchName

// The counter that the memory benchmark reports, in bytes.
inline const std::string kPeakRssCounter = "peak_rss";

struct TMedian {
    double ms = 0;
    std::map<std::string, double> counters;
};

// Prints the usual console output and keeps the median of every benchmark
// run with repetitions, by benchmark name.
class TMedianCollector : public benchmark::ConsoleReporter {
public:
    TMedianCollector() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    const std::map<std::string, TMedian>& Medians() const { return m_medians; }

private:
    std::map<std::string, TMedian> m_medians;
};

// Prints the baselines and every figure with its ratios and target; returns
// the number of targets missed by the figures that ran.
int PrintFigureTable(const std::map<std::string, TMedian>& medians, const TBenchSpools& spools, std::FILE* out);
