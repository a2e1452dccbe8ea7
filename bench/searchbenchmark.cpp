// The find bar's search through the whole of big.txt, and F3 after a
// character of the "Caratteri" panel: a word or a byte that the spool does
// not hold, so that every byte of its text is looked at, from
// the start of a search on its worker to the answer. Then the slowest
// pattern there is for a matcher that compares candidates in full,
// "A"x16383 + "B" + "A"x16383, over a 256 MB line of "A", beside a word
// over the same line; and how long cancelling that search keeps the
// window's thread, handing it to the reaper as the window does, and
// waiting for the worker instead.

#include "benchmarks.h"

#include "benchspools.h"
#include "bytefold.h"
#include "figures.h"
#include "searchreaper.h"
#include "spooldocument.h"
#include "spoolreaders.h"
#include "spoolsearch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

using TPathOf = std::function<std::string()>;

std::string SlowPattern()
{
    const std::string half(16383, 'A');
    return half + "B" + half;
}

TSearchRequest Request(std::string pattern, const TByteFold* fold)
{
    TSearchRequest request;
    request.pattern = std::move(pattern);
    request.fold = fold;
    request.wrap = false;
    return request;
}

// The spool read and indexed, as it is by the time an operator types.
std::shared_ptr<TSpoolDocument> Indexed(const std::string& path)
{
    auto document = ReadTextFile(path);
    document->IndexNow();
    return document;
}

TSearchResult SearchOnWorker(const std::shared_ptr<TSpoolDocument>& document, const TSearchRequest& request)
{
    std::promise<TSearchResult> done;
    TSpoolSearch search(document, request, [&done](const TSearchResult& result) { done.set_value(result); });
    return done.get_future().get();
}

void RegisterFind(const std::string& name, TPathOf path, std::string pattern, const TByteFold* fold)
{
    RegisterFigure(name, [path, pattern, fold](benchmark::State& state) {
        const auto document = Indexed(path());
        const TSearchRequest request = Request(pattern, fold);
        TSearchResult result;
        for (auto _ : state)
            result = SearchOnWorker(document, request);
        if (result.outcome != TSearchResult::TOutcome::NotFound)
            state.SkipWithError("the word is in the spool, or the search failed");
    });
}

// The time the cancelling thread spends on cancelling the slow search,
// 20 ms into it: `reap` hands it over as the window does, otherwise the
// worker is waited for.
void RegisterCancel(const std::string& name, TPathOf path, bool reap)
{
    benchmark::RegisterBenchmark(name.c_str(),
                                 [path, reap](benchmark::State& state) {
                                     const auto document = Indexed(path());
                                     const TSearchRequest request = Request(SlowPattern(), nullptr);
                                     TSearchReaper reaper;
                                     for (auto _ : state) {
                                         auto search = std::make_unique<TSpoolSearch>(
                                             document, request, [](const TSearchResult&) {});
                                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                         const auto start = std::chrono::steady_clock::now();
                                         if (reap)
                                             reaper.Reap(std::move(search));
                                         else
                                             search->Cancel();
                                         state.SetIterationTime(std::chrono::duration<double>(
                                                                    std::chrono::steady_clock::now() - start)
                                                                    .count());
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
}

} // namespace

void RegisterSearchBenchmark(const TBenchSpools& spools)
{
    const TPathOf big = [&spools] { return spools.BigTxt(); };
    RegisterFind(BenchName::FindCase, big, "Ravenna", nullptr);
    RegisterFind(BenchName::FindAnyCase, big, "ravenna", &Cp1252Fold());
    // F3 after a character of the panel, when its next occurrence is the
    // end of the text: one byte the report text never holds (the section
    // sign), so that every byte is looked at.
    RegisterFind(BenchName::FindByte, big, "\xA7", nullptr);
    const TPathOf aLine = [&spools] { return spools.ALineTxt(); };
    RegisterFind(BenchName::FindWordInALine, aLine, "Ravenna", nullptr);
    RegisterFind(BenchName::FindSlowPattern, aLine, SlowPattern(), nullptr);
    RegisterFind(BenchName::FindSlowPatternAnyCase, aLine, SlowPattern(), &Cp1252Fold());
    RegisterCancel(BenchName::CancelReaped, aLine, true);
    RegisterCancel(BenchName::CancelJoined, aLine, false);
}
