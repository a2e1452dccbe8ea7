#include "benchmarks.h"

#include "baselines.h"
#include "benchspools.h"
#include "benchwindow.h"
#include "figures.h"
#include "spooldocument.h"
#include "spoolgrid.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

void LoadInto(TBenchWindow& window, const std::string& path) { window.Load(path); }

// The grid shows page `page` with `rows` lines; anything else means the
// benchmark measured the wrong thing.
bool Showing(TSpoolGrid& grid, int page, int rows)
{
    return grid.PageIndex() == page && grid.RowCount() == rows + 1;
}

// Each load starts from an empty grid; releasing the previous spool is not
// timed. Unlike an operator's first choice, every run after the first finds
// memory that the run before released (windowbenchmarks.cpp measures the
// first choice in a fresh process).
void RegisterLoad(const std::string& name, const std::string& path, int firstPageLines, TBenchWindow& window)
{
    RegisterFigure(BenchName::Load(name), [path, firstPageLines, &window](benchmark::State& state) {
        for (auto _ : state) {
            state.PauseTiming();
            window.Empty();
            state.ResumeTiming();
            LoadInto(window, path);
        }
        if (!Showing(window.Grid(), 1, firstPageLines))
            state.SkipWithError("page 1 is not what the spool holds");
        window.Empty();
    })->Iterations(1);
}

void RegisterPageTurn(const std::string& name, const std::string& path, int page, TBenchWindow& window)
{
    auto* bench = RegisterFigure(name, [path, page, &window](benchmark::State& state) {
        LoadInto(window, path);
        // A turn once the index is complete, as in the window, which indexes
        // from the choice on; the time until then is the window's index row.
        window.Grid().Document()->WaitForIndex();
        for (auto _ : state)
            window.Grid().ShowPage(page);
        if (!Showing(window.Grid(), page, TBenchSpools::kPageLines))
            state.SkipWithError("the page shown is not the page asked for");
        window.Empty();
    });
    if (page > 2)
        bench->Iterations(1);
}

} // namespace

void RegisterBaselines(const TBenchSpools& spools)
{
    // The path is asked for when the figure runs: huge.spool is written only
    // if a figure of it runs.
    const std::pair<std::string, std::function<std::string()>> files[] = {
        {"big.txt", [&spools] { return spools.BigTxt(); }},
        {"big.spool", [&spools] { return spools.BigSpool(); }},
        {"flat.txt", [&spools] { return spools.FlatTxt(); }},
        {"longheader.txt", [&spools] { return spools.LongHeaderTxt(); }},
        {"huge.spool", [&spools] { return spools.HugeSpool(); }}};
    for (const auto& [name, file] : files) {
        RegisterFigure(BenchName::Memchr(name), [file](benchmark::State& state) {
            const std::string path = file();
            std::vector<char> buffer;
            MemchrLineCount(path, buffer); // faults the buffer in once, outside the timing
            for (auto _ : state)
                benchmark::DoNotOptimize(MemchrLineCount(path, buffer));
        });
        RegisterFigure(BenchName::Wc(name), [file](benchmark::State& state) {
            const std::string path = file();
            for (auto _ : state)
                benchmark::DoNotOptimize(WcLineCount(path));
        });
    }
}

void RegisterLoadBenchmarks(const TBenchSpools& spools, TBenchWindow& window)
{
    RegisterLoad("big.txt", spools.BigTxt(), TBenchSpools::kPageLines, window);
    RegisterLoad("big.spool", spools.BigSpool(), TBenchSpools::kPageLines, window);
    RegisterPageTurn(BenchName::PageTurnLast, spools.BigTxt(), TBenchSpools::kBigPages, window);
    RegisterPageTurn(BenchName::PageTurnMiddle, spools.BigTxt(), TBenchSpools::kBigPages / 2, window);
    RegisterPageTurn(BenchName::PageTurnSecond, spools.BigTxt(), 2, window);
    RegisterLoad("flat.txt", spools.FlatTxt(), TBenchSpools::kFlatLines, window);
}
