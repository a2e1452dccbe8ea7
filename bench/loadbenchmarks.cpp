#include "benchmarks.h"

#include "baselines.h"
#include "benchspools.h"
#include "benchwindow.h"
#include "figures.h"
#include "spoolgrid.h"
#include "spoolloading.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <string>

namespace {

constexpr int kPageRows = 66;

void LoadInto(TBenchWindow& window, const std::string& path)
{
    const QString file = QString::fromStdString(path);
    if (file.endsWith(QLatin1String(".spool")))
        LoadSpoolFile(file, window.Header(), window.Grid(), kPageRows);
    else
        LoadTextFile(file, window.Header(), window.Grid(), kPageRows);
}

// The grid shows page `page` with `rows` lines; anything else means the
// benchmark measured the wrong thing.
bool Showing(TSpoolGrid& grid, int page, int rows)
{
    return grid.PageIndex() == page && grid.RowCount() == rows + 1;
}

// Each load starts from an empty grid, as the first choice of a file does;
// releasing the previous spool is not timed.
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
    const std::pair<std::string, std::string> files[] = {{"big.txt", spools.BigTxt()},
                                                         {"big.spool", spools.BigSpool()},
                                                         {"flat.txt", spools.FlatTxt()},
                                                         {"longheader.txt", spools.LongHeaderTxt()}};
    for (const auto& [name, path] : files) {
        RegisterFigure(BenchName::Memchr(name), [path](benchmark::State& state) {
            std::vector<char> buffer;
            MemchrLineCount(path, buffer); // faults the buffer in once, outside the timing
            for (auto _ : state)
                benchmark::DoNotOptimize(MemchrLineCount(path, buffer));
        });
        RegisterFigure(BenchName::Wc(name), [path](benchmark::State& state) {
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
