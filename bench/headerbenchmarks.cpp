#include "benchmarks.h"

#include "benchspools.h"
#include "benchwindow.h"
#include "figures.h"
#include "valuelisteditor.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

// The header list shows the long item as a bounded prefix and "…".
bool ShowsLongItem(TValueListEditor& header)
{
    const QString shown = header.model()->index(0, 1).data().toString();
    return header.Strings().Count() == 1 && shown.size() == TKeyValueModel::kShownBytes + 1 && shown.endsWith(u'…');
}

} // namespace

// A ".txt" whose header line is one item of 10 MB: loading it and painting
// the header list cost little beyond reading the file, and so does every
// repaint of the list.
void RegisterHeaderBenchmarks(const TBenchSpools& spools, TBenchWindow& window)
{
    const std::string path = spools.LongHeaderTxt();
    RegisterFigure(BenchName::Load("longheader.txt"), [path, &window](benchmark::State& state) {
        for (auto _ : state) {
            state.PauseTiming();
            window.Empty();
            window.Header().ClearStrings();
            window.Header().viewport()->repaint();
            state.ResumeTiming();
            window.Load(path);
            window.Header().viewport()->repaint();
        }
        if (!ShowsLongItem(window.Header()))
            state.SkipWithError("the header list does not show the long item");
    })->Iterations(1);
    RegisterFigure(BenchName::HeaderRepaint, [path, &window](benchmark::State& state) {
        window.Load(path);
        for (auto _ : state)
            window.Header().viewport()->repaint();
        if (!ShowsLongItem(window.Header()))
            state.SkipWithError("the header list does not show the long item");
        window.Empty();
        window.Header().ClearStrings();
    });
}
