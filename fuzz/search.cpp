// The search of a spool's text: the input gives a pattern, a direction, a
// case option (and the code page whose case folding counts) and a place to
// search from, and a text. The matchers alone (the fast scan and the
// two-way search it hands over to) must answer the first and the last match
// of the pattern in the raw text as a byte-by-byte look does. The document
// is read as a file's bytes and as a list of lines; both answers must be
// the first (or last) match that a byte-by-byte look at the lines by the
// rules finds, with its page, row and column. An option folds the input
// onto a few letters, so that patterns repeat and overlap themselves.

#include "bytepattern.h"
#include "bytesource.h"
#include "codepage.h"
#include "fuzzcheck.h"
#include "referencesearch.h"
#include "spooldocument.h"
#include "spoolsearch.h"
#include "stringlist.h"
#include "twowaymatcher.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const TByteFold* FoldOf(unsigned flags)
{
    if (!(flags & 2))
        return nullptr;
    const auto& ids = TCodePage::All();
    return &TCodePage::Get(ids[(flags >> 4) % ids.size()]).FoldTable();
}

// A few letters of both cases, and line ends in the text only.
void FoldOntoFewLetters(std::string& bytes, bool lineEnds)
{
    for (char& c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        c = lineEnds && b % 16 == 0 ? '\n' : "aAabB"[b % 5];
    }
}

void CheckMatchers(const std::string& text, const std::string& pattern, const TByteFold* fold, std::size_t from)
{
    std::string folded = pattern;
    if (fold)
        for (char& c : folded)
            c = static_cast<char>((*fold)[static_cast<unsigned char>(c)]);
    const TBytePattern fast(pattern, fold);
    const TTwoWayMatcher twoWay(folded, fold);
    const std::size_t first = ReferenceFirstMatch(text, pattern, fold, from);
    FUZZ_REQUIRE(fast.FindFirst(text, from) == first, "the fast scan finds the first match");
    FUZZ_REQUIRE(twoWay.FindFirst(text, from) == first, "the two-way search finds the first match");
    const std::string_view prefix(text.data(), std::min(text.size(), from + pattern.size()));
    const std::size_t last = ReferenceLastMatch(prefix, pattern, fold);
    FUZZ_REQUIRE(fast.FindLast(prefix) == last, "the fast scan finds the last match");
    FUZZ_REQUIRE(twoWay.FindLast(prefix) == last, "the two-way search finds the last match");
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
    // Longer patterns only over few letters, where they can match.
    const std::size_t length = 1 + data[1] % (flags & 8 ? 48 : 8);
    if (size < 4 + length)
        return 0;
    TSearchRequest request;
    request.direction = flags & 1 ? TSearchDirection::Backward : TSearchDirection::Forward;
    request.fold = FoldOf(flags);
    request.wrap = (flags & 4) != 0;
    request.pattern.assign(reinterpret_cast<const char*>(data + 4), length);
    std::string text(reinterpret_cast<const char*>(data + 4 + length), size - 4 - length);
    if (flags & 8) {
        FoldOntoFewLetters(request.pattern, false);
        FoldOntoFewLetters(text, true);
    }
    CheckMatchers(text, request.pattern, request.fold, data[2] % (text.size() + 1));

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
