// The find bar's search through the whole of big.txt, and F3 after a
// character of the "Caratteri" panel: a word or a byte that the spool does
// not hold, so that every byte of its text is looked at, from
// the start of a search on its worker to the answer.

#include "benchmarks.h"

#include "benchspools.h"
#include "bytefold.h"
#include "figures.h"
#include "spooldocument.h"
#include "spoolreaders.h"
#include "spoolsearch.h"

#include <benchmark/benchmark.h>

#include <future>
#include <memory>
#include <string>

namespace {

TSearchResult SearchOnWorker(const std::shared_ptr<TSpoolDocument>& document, const TSearchRequest& request)
{
    std::promise<TSearchResult> done;
    TSpoolSearch search(document, request, [&done](const TSearchResult& result) { done.set_value(result); });
    return done.get_future().get();
}

void RegisterFind(const std::string& name, const std::string& path, const char* pattern, const TByteFold* fold)
{
    RegisterFigure(name, [path, pattern, fold](benchmark::State& state) {
        // The index is built once, as it is by the time an operator types.
        const auto document = ReadTextFile(path);
        document->IndexNow();
        TSearchRequest request;
        request.pattern = pattern;
        request.fold = fold;
        request.wrap = false;
        TSearchResult result;
        for (auto _ : state)
            result = SearchOnWorker(document, request);
        if (result.outcome != TSearchResult::TOutcome::NotFound)
            state.SkipWithError("the word is in the spool, or the search failed");
    });
}

} // namespace

void RegisterSearchBenchmark(const TBenchSpools& spools)
{
    RegisterFind(BenchName::FindCase, spools.BigTxt(), "Ravenna", nullptr);
    RegisterFind(BenchName::FindAnyCase, spools.BigTxt(), "ravenna", &Cp1252Fold());
    // F3 after a character of the panel, when its next occurrence is the
    // end of the text: one byte the report text never holds (the section
    // sign), so that every byte is looked at.
    RegisterFind(BenchName::FindByte, spools.BigTxt(), "\xA7", nullptr);
}
