// The figures of the real window in a freshly started process: each run is
// a child process (this program again, see windowchild.h), so that no
// memory is warm and the process start is paid as an operator pays it.

#include "benchmarks.h"

#include "benchspools.h"
#include "childprocess.h"
#include "figures.h"
#include "windowchild.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace {

struct TWindowRun {
    std::string file;    // in MSpool
    bool lastPage;       // the child turns to the last page too
    long long page1Rows; // lines of page 1
    // Pages of the whole spool; asked when the figure runs, since huge.spool
    // is written only if its figures are asked for.
    std::function<long long()> pages;
};

// Runs the child once and returns what it printed, the process start
// (spawn to idle window) added.
std::map<std::string, double> RunWindowChild(const TBenchSpools& spools, const TWindowRun& run)
{
    std::vector<std::string> argv = {"/proc/self/exe", kWindowChildFlag, spools.Folder(), run.file};
    if (run.lastPage)
        argv.emplace_back(kLastPageFlag);
    const TChildRun child = RunChild(argv);
    std::map<std::string, double> figures = ChildFigures(child.out);
    const auto idle = figures.find("idle_at_ns");
    if (idle == figures.end() || !figures.count(WindowCounter::PeakRss))
        throw std::runtime_error("the window child reported nothing");
    const double startedNs = static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(child.started.time_since_epoch()).count());
    figures[WindowCounter::StartMs] = (idle->second - startedNs) / 1e6;
    return figures;
}

void RegisterWindow(const TBenchSpools& spools, TWindowRun run)
{
    RegisterFigure(BenchName::Window(run.file), [&spools, run](benchmark::State& state) {
        std::map<std::string, double> figures;
        long long pages = 0;
        try {
            pages = run.pages();
            for (auto _ : state)
                figures = RunWindowChild(spools, run);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        if (figures["page1_rows"] != static_cast<double>(run.page1Rows) ||
            figures["pages"] != static_cast<double>(pages)) {
            state.SkipWithError("the window did not show the spool's pages");
            return;
        }
        for (const std::string& counter : {WindowCounter::StartMs, WindowCounter::Page1Ms, WindowCounter::IndexMs,
                                           WindowCounter::LastMs, WindowCounter::IdleRss, WindowCounter::PeakRss}) {
            if (figures.count(counter))
                state.counters[counter] = figures[counter];
        }
    })->Iterations(1);
}

} // namespace

void RegisterWindowBenchmarks(const TBenchSpools& spools)
{
    RegisterWindow(spools, {"big.txt", true, TBenchSpools::kPageLines, [] { return TBenchSpools::kBigPages; }});
    RegisterWindow(spools,
                   {"huge.spool", false, TBenchSpools::kPageLines, [&spools] { return spools.HugePages(); }});
    RegisterWindow(spools, {"lineends.txt", false, TBenchSpools::kLineEnds, [] { return 1LL; }});
}
