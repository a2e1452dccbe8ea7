// The control sequences of every choice in any bytes: the tokenizer's
// sequences never overlap, never pass the end of the text and start at an
// ESC; they are the same whatever pieces the text comes in; and the
// inventory, counted piece by piece as the page scan counts it, holds
// inside sequences exactly the bytes the sequences hold, and outside them
// exactly the rest of the bytes it shows. The first byte of the input
// chooses the pieces; the rest is the text, up to its first NUL.

#include "byteinventory.h"
#include "controlsequences.h"
#include "fuzzcheck.h"
#include "pageendfinder.h"
#include "referencelines.h"
#include "spool/sequencespans.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// The counts and nothing else: a line whose last byte is a form feed does
// not show that form feed.
std::vector<std::uint64_t> ShownCounts(std::string_view text)
{
    std::vector<std::uint64_t> count(256);
    for (std::string_view line : ReferenceLineViews(text)) {
        if (!line.empty() && line.back() == '\f')
            line.remove_suffix(1);
        for (const char c : line)
            ++count[static_cast<unsigned char>(c)];
    }
    return count;
}

// The text counted in pieces of `piece` bytes, with the page ends found as
// the scan finds them.
TByteInventory CountInPieces(TSequenceSet set, std::string_view text, std::size_t piece)
{
    TInventoryCounter counter;
    counter.CountSequences(set);
    TPageEndFinder finder;
    std::vector<std::uint64_t> ends;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        ends.clear();
        const std::uint64_t firstPage = finder.PagesDone() + 1;
        const std::size_t n = std::min(piece, text.size() - at);
        finder.Feed(text.data() + at, n, at, ends);
        const bool last = at + n >= text.size();
        if (last)
            finder.Finish(text.size(), ends);
        counter.Add({text.data() + at, n, at, firstPage, &ends, ends.size()});
    }
    counter.End();
    TByteInventory inventory;
    counter.CopyTo(inventory);
    return inventory;
}

void Check(TSequenceSet set, std::string_view text, std::size_t piece)
{
    const std::vector<TSequenceSpan> spans = SequenceSpans(set, text);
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

    const TByteInventory inventory = CountInPieces(set, text, piece);
    const std::vector<std::uint64_t> shown = ShownCounts(text);
    const std::vector<std::uint64_t> inside = BytesInside(text, spans);
    for (int b = 0; b < 256; ++b) {
        FUZZ_REQUIRE(inventory.count[b] == shown[b], "the bytes shown");
        FUZZ_REQUIRE(inventory.inSequences[b] == inside[b], "the bytes inside sequences");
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
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 64;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    for (TSequenceSet set : {TSequenceSet::None, TSequenceSet::Pcl, TSequenceSet::Escp})
        Check(set, text, piece);
    return 0;
}
