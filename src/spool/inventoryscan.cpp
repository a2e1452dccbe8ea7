#include "inventoryscan.h"

#include "bytesource.h"
#include "pageendfinder.h"
#include "piececounting.h"
#include "spooldocument.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A text of one piece at most, counted here: no thread, and no buffer
// larger than the text.
void CountOnePiece(const TSpoolDocument& document, TInventoryCounter& counter)
{
    const std::uint64_t start = document.TextStart();
    const auto size = static_cast<std::size_t>(document.TextLimit() - start);
    const auto bytes = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, 1));
    const std::size_t got = size ? document.Source().ReadAt(start, bytes.get(), size) : 0;
    if (got < size)
        throw ESpoolChanged(document.Path()); // shorter than when it was opened
    TPageEndFinder finder;
    std::vector<std::uint64_t> pageEnds;
    finder.Feed(bytes.get(), got, start, pageEnds);
    finder.Finish(start + got, pageEnds);
    const std::uint64_t end = std::min(finder.TextEnd(), start + got);
    counter.Add({bytes.get(), static_cast<std::size_t>(end - start), start, 1, &pageEnds, pageEnds.size()});
    counter.End();
}

} // namespace

TByteInventory ScanInventory(const TSpoolDocument& document, TSequenceSet sequences)
{
    const TByteSource& source = document.Source();
    TInventoryCounter counter;
    counter.CountSequences(sequences);
    if (document.TextLimit() - document.TextStart() <= TSpoolDocument::kPiece) {
        CountOnePiece(document, counter);
    } else {
        TPageEndFinder finder;
        TPieceCounting counting(counter, TSpoolDocument::kPiece, [](bool) {});
        const std::uint64_t limit = document.TextLimit();
        std::uint64_t pos = document.TextStart();
        for (bool more = true; more;) {
            TPieceCounting::TSlot& slot = counting.Acquire();
            slot.pageEnds.clear();
            const std::uint64_t firstPage = finder.PagesDone() + 1;
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(limit - pos, TSpoolDocument::kPiece));
            const std::size_t got = want ? source.ReadAt(pos, slot.bytes.get(), want) : 0;
            if (got < want)
                throw ESpoolChanged(document.Path()); // shorter than when it was opened
            more = finder.Feed(slot.bytes.get(), got, pos, slot.pageEnds) && pos + got < limit;
            if (!more)
                finder.Finish(pos + got, slot.pageEnds);
            // Bytes past the end of the text (a NUL) are not counted.
            const std::uint64_t end = finder.Ended() ? std::min(finder.TextEnd(), pos + got) : pos + got;
            slot.piece = {slot.bytes.get(), static_cast<std::size_t>(end - pos), pos, firstPage, &slot.pageEnds,
                          slot.pageEnds.size()};
            slot.last = !more;
            counting.Submit(slot);
            pos += got;
        }
        counting.Drain();
    }
    // Bytes rewritten in place leave the size alone but not the modification time.
    source.CheckUnchanged();
    TByteInventory inventory;
    counter.CopyTo(inventory);
    inventory.complete = true;
    return inventory;
}
