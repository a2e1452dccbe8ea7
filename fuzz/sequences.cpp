// The control sequences of every choice in any bytes, under every page
// rule: the tokenizer's sequences never overlap, never pass the end of the
// text and start at an ESC; they are the same whatever pieces the text
// comes in; and the inventory, counted piece by piece as the page scan
// counts it, holds inside sequences exactly the bytes the sequences hold
// (never more than it shows, at any piece), and outside them exactly the
// rest of the bytes it shows. The first byte of the input chooses the
// pieces; the rest is the text, up to its first NUL, or under a choice of
// sequences up to its first NUL outside them (a NUL inside one is a byte of
// it), which the page scan finds, fed in pieces, with the reference's
// lines and pages. A page read on from the state the scan kept for its
// first byte finds the same sequences as the whole text read from its start.

#include "byteinventory.h"
#include "controlsequences.h"
#include "fuzzcheck.h"
#include "pagescanner.h"
#include "referencelines.h"
#include "referencepages.h"
#include "spool/sequencespans.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// The counts and nothing else: every byte each row shows under `rule`.
std::vector<std::uint64_t> ShownCounts(std::string_view text, TPageBreak rule)
{
    std::vector<std::uint64_t> count(256);
    for (const auto& page : ReferencePagesByRule(text, rule, text.size()))
        for (const TReferenceRow& row : page)
            for (const char c : row.shown)
                ++count[static_cast<unsigned char>(c)];
    return count;
}

// Past the line end of the line that ends at `end` (the text's end for
// its last line): one CR, then one LF.
std::uint64_t PastLineEnd(std::string_view text, std::size_t end)
{
    std::size_t after = end;
    if (after < text.size() && text[after] == '\r')
        ++after;
    if (after < text.size() && text[after] == '\n' && (after == end || text[after - 1] == '\r'))
        ++after;
    return after;
}

// Where each page after the first starts under `rule`, as the page index
// says: past the line end of a line that ends its page, at the start of a
// line that begins one (when its page has a line already).
std::vector<std::uint64_t> PageStarts(std::string_view text, TPageBreak rule)
{
    std::vector<std::uint64_t> starts;
    const TPageRule pageRule(rule);
    bool lines = false;
    for (std::string_view line : ReferenceLineViews(text, text.size())) {
        const auto start = static_cast<std::size_t>(line.data() - text.data());
        const char first = line.empty() ? '\0' : line.front();
        const char last = line.empty() ? '\0' : line.back();
        if (pageRule.Begins(line.size(), first) && lines && (starts.empty() || starts.back() != start))
            starts.push_back(start);
        lines = true;
        if (pageRule.Ends(line.size(), last)) {
            starts.push_back(PastLineEnd(text, start + line.size()));
            lines = false;
        }
    }
    return starts;
}

// The text counted in pieces of `piece` bytes under `rule`, each told the
// pages that end in it and the form feeds hidden by the rule whose line
// ends in it (the page scan knows one only when it has seen its line's
// end); after a piece with a form feed at its edge, the figures so far
// show no byte inside sequences more often than shown.
TByteInventory CountInPieces(TSequenceSet set, TPageBreak rule, std::string_view text, std::size_t piece,
                             const std::vector<std::uint64_t>& pageStarts)
{
    TInventoryCounter counter;
    // Either order: the rule before the choice of sequences, or after.
    if (text.size() % 2) {
        counter.SetRule(TPageRule(rule));
        counter.CountSequences(set);
    } else {
        counter.CountSequences(set);
        counter.SetRule(TPageRule(rule));
    }
    const std::vector<TReferenceHidden> hidden = ReferenceHiddenFormFeeds(text, rule, text.size());
    std::vector<std::uint64_t> ends;
    std::size_t next = 0;
    std::size_t nextHidden = 0;
    int checks = 0;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        ends.clear();
        const std::uint64_t firstPage = next + 1;
        const std::size_t n = std::min(piece, text.size() - at);
        while (next < pageStarts.size() && pageStarts[next] <= at + n)
            ends.push_back(pageStarts[next++]);
        const bool last = at + n == text.size();
        std::uint64_t hiddenHere = 0;
        while (nextHidden < hidden.size() && (hidden[nextHidden].lineEnd < at + n || last)) {
            ++hiddenHere;
            ++nextHidden;
        }
        counter.Add({text.data() + at, n, at, firstPage, &ends, hiddenHere});
        // Where a count may be wrong for a while: a form feed at a piece's
        // edge (a few of them: a copy of the figures is not cheap).
        if ((text[at] == '\f' || text[at + n - 1] == '\f') && checks++ < 16) {
            TByteInventory sofar;
            counter.CopyTo(sofar);
            for (int b = 0; b < 256; ++b)
                FUZZ_REQUIRE(sofar.inSequences[b] <= sofar.count[b], "no more inside sequences than shown, so far");
        }
    }
    counter.End();
    TByteInventory inventory;
    counter.CopyTo(inventory);
    return inventory;
}

// The sequences themselves, whatever the rule.
void CheckSpans(TSequenceSet set, std::string_view text, std::size_t piece, const std::vector<TSequenceSpan>& spans)
{
    std::uint64_t last = 0;
    for (const TSequenceSpan& s : spans) {
        FUZZ_REQUIRE(s.start >= last && s.start < s.end, "sequences in order, each of one byte at least");
        FUZZ_REQUIRE(s.end <= text.size(), "no sequence past the end of the text");
        FUZZ_REQUIRE(text[s.start] == '\x1b', "a sequence starts at an ESC");
        FUZZ_REQUIRE(!s.name.empty() && s.name.size() < 80 && s.key.size() < 80, "a name of a few words");
        last = s.end;
    }
    FUZZ_REQUIRE(set != TSequenceSet::None || spans.empty(), "no sequence without a choice");
    FUZZ_REQUIRE(SequenceSpans(set, text, piece) == spans, "the same sequences in pieces");
}

// The inventory's counts, its list and its carries under `rule`.
void CheckInventory(TSequenceSet set, TPageBreak rule, std::string_view text, std::size_t piece,
                    const std::vector<TSequenceSpan>& spans)
{

    const std::vector<std::uint64_t> pageStarts = PageStarts(text, rule);
    const TByteInventory inventory = CountInPieces(set, rule, text, piece, pageStarts);
    const std::vector<std::uint64_t> shown = ShownCounts(text, rule);
    const std::vector<std::uint64_t> inside = BytesInside(text, spans, rule, text.size());
    for (int b = 0; b < 256; ++b) {
        FUZZ_REQUIRE(inventory.count[b] == shown[b], "the bytes shown");
        FUZZ_REQUIRE(inventory.inSequences[b] == inside[b], "the bytes inside sequences");
        FUZZ_REQUIRE(inventory.inSequences[b] <= inventory.count[b], "no more inside sequences than shown");
        FUZZ_REQUIRE(inventory.count[b] - inventory.inSequences[b] == shown[b] - inside[b],
                     "the bytes outside sequences");
    }
    if (set == TSequenceSet::None) {
        FUZZ_REQUIRE(!inventory.sequences, "no list without a choice");
        return;
    }
    FUZZ_REQUIRE(inventory.sequences != nullptr, "a list with a choice");
    std::uint64_t tallied = 0;
    for (const TSequenceTally& t : *inventory.sequences) {
        FUZZ_REQUIRE(t.count > 0 && t.firstPage >= 1, "a kind met, on a page");
        tallied += t.count;
    }
    FUZZ_REQUIRE(tallied == spans.size(), "every sequence in the list once");

    FUZZ_REQUIRE(inventory.sequenceCarries != nullptr, "carries with a choice");
    for (std::size_t k = 0; k < pageStarts.size() && k < 8; ++k) {
        const std::uint64_t start = pageStarts[k];
        if (start == text.size())
            break; // a line end as the text's last bytes starts no page
        TSequenceTokenizer tokenizer = SequenceStateAt(*inventory.sequenceCarries, start, set);
        TSpanRecorder recorder;
        tokenizer.Feed(text.data() + start, text.size() - start, start, recorder);
        tokenizer.Finish(text.size(), recorder);
        // A sequence that the page's first byte ends holds no byte of the page.
        auto onThePage = [start](const std::vector<TSequenceSpan>& all) {
            std::vector<TSequenceSpan> kept;
            for (const TSequenceSpan& s : all)
                if (s.end > start)
                    kept.push_back(s);
            return kept;
        };
        FUZZ_REQUIRE(onThePage(recorder.spans) == onThePage(spans), "a page read on from its carried state");
    }
}

// The page scan of the whole input, fed in pieces, under `set`: it ends
// the text where `text` (the reference's) ends, with its lines and pages.
void CheckTextEnd(TSequenceSet set, TPageBreak rule, std::string_view whole, std::string_view text, std::size_t piece)
{
    TPageScanner scanner(0, {}, TPageRule(rule));
    scanner.SetSequences(set);
    bool more = true;
    for (std::size_t at = 0; more && at < whole.size(); at += piece)
        more = scanner.Feed(whole.data() + at, std::min(piece, whole.size() - at), at);
    scanner.Finish(whole.size());
    FUZZ_REQUIRE(scanner.TextEnd() == text.size(), "the text ends at the first NUL outside sequences");
    FUZZ_REQUIRE(scanner.LinesDone() == ReferenceLineViews(text, text.size()).size(), "the text's lines");
    FUZZ_REQUIRE(scanner.PagesDone() == ReferencePagesByRule(text, rule, text.size()).size(), "the text's pages");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the pieces the text is fed in, and the other
    // page rule checked beside the default one (all four would cost a fuzzer
    // of this speed three inputs in four).
    const std::size_t piece = 1 + data[0] % 64;
    const TPageBreak other[] = {TPageBreak::Start, TPageBreak::Any, TPageBreak::Asa};
    const TPageBreak rule = other[(data[0] >> 6) % 3];
    const std::string_view whole(reinterpret_cast<const char*>(data + 1), size - 1);
    for (TSequenceSet set : {TSequenceSet::None, TSequenceSet::Pcl, TSequenceSet::Escp}) {
        const std::string_view text = whole.substr(
            0, set == TSequenceSet::None ? std::min(whole.size(), whole.find('\0')) : SequenceTextEnd(set, whole));
        CheckTextEnd(set, rule, whole, text, piece);
        const std::vector<TSequenceSpan> spans = SequenceSpans(set, text);
        CheckSpans(set, text, piece, spans);
        CheckInventory(set, TPageBreak::End, text, piece, spans);
        CheckInventory(set, rule, text, piece, spans);
    }
    return 0;
}
