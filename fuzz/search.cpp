// The search of a spool's text: the input gives a pattern, a direction, a
// case option and a place to search from, and a text. The document is read
// as a file's bytes and as a list of lines; both answers must be the first
// (or last) match that a byte-by-byte look at the lines by the rules finds,
// with its page, row and column.

#include "bytesource.h"
#include "fuzzcheck.h"
#include "referencesearch.h"
#include "spooldocument.h"
#include "spoolsearch.h"
#include "stringlist.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A fold table of the ASCII letters only: what matters here is that both
// paths use the same one.
const TByteFold& AsciiFold()
{
    static const TByteFold fold = [] {
        TByteFold f{};
        for (int b = 0; b < 256; ++b)
            f[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
        return f;
    }();
    return fold;
}

void Check(const TSpoolDocument& document, const std::vector<TRefLine>& lines, const TSearchRequest& request)
{
    std::atomic<bool> cancel{false};
    const TSearchResult got = SearchSpool(document, request, cancel);
    const auto expected = ReferenceAnswer(ReferenceMatches(lines, request.pattern, request.fold), request);
    if (!expected) {
        FUZZ_REQUIRE(got.outcome == TSearchResult::TOutcome::NotFound, "no match, none reported");
        return;
    }
    FUZZ_REQUIRE(got.outcome == TSearchResult::TOutcome::Found, "a match is found");
    const TRefLine& line = lines[expected->first.line];
    FUZZ_REQUIRE(got.hit.line == expected->first.line && got.hit.col == expected->first.col, "the right match");
    FUZZ_REQUIRE(got.hit.page == line.page && got.hit.row == line.row, "its page and row");
    FUZZ_REQUIRE(got.hit.wrapped == expected->second, "whether the search went round");
    FUZZ_REQUIRE(got.hit.length == request.pattern.size(), "its length");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const unsigned flags = data[0];
    const std::size_t length = 1 + data[1] % 8;
    if (size < 4 + length)
        return 0;
    TSearchRequest request;
    request.direction = flags & 1 ? TSearchDirection::Backward : TSearchDirection::Forward;
    request.fold = flags & 2 ? &AsciiFold() : nullptr;
    request.wrap = (flags & 4) != 0;
    request.pattern.assign(reinterpret_cast<const char*>(data + 4), length);
    const std::string text(reinterpret_cast<const char*>(data + 4 + length), size - 4 - length);

    const std::vector<TRefLine> lines = ReferenceLines(text);
    TStringList list;
    for (std::string_view line : ReferenceLineViews(text))
        list.Add(line);
    request.from = {lines.empty() ? 0 : data[2] % (lines.size() + 1), data[3] % 32u};

    TSpoolDocument fromFile(std::make_unique<TMemoryByteSource>(text), TStringList(), 0, text.size());
    fromFile.IndexNow();
    Check(fromFile, lines, request);
    Check(*TSpoolDocument::FromLines(list), lines, request);
    return 0;
}
