#include "inventoryscan.h"

#include "bytesource.h"
#include "pageendfinder.h"
#include "pagescanner.h"
#include "piececounting.h"
#include "spooldocument.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Where pages end, and how many form feeds broke them: by the fast look for
// form feeds that end a line under the default reading, by the page scan
// under any other rule, or where a NUL inside a control sequence does not
// end the text.
class TPageEnds {
public:
    TPageEnds(TPageRule rule, TSequenceSet sequences, std::uint64_t textStart)
        : m_default(rule.IsDefault() && sequences == TSequenceSet::None),
          m_scanner(textStart, [this](const TPageRecord& page) { m_ends->push_back(page.endOffset); }, rule)
    {
        m_scanner.SetSequences(sequences);
    }

    bool Feed(const char* bytes, std::size_t count, std::uint64_t offset, std::vector<std::uint64_t>& ends)
    {
        if (m_default)
            return m_finder.Feed(bytes, count, offset, ends);
        m_ends = &ends;
        return m_scanner.Feed(bytes, count, offset);
    }
    void Finish(std::uint64_t offset, std::vector<std::uint64_t>& ends)
    {
        if (m_default)
            return m_finder.Finish(offset, ends);
        m_ends = &ends;
        m_scanner.Finish(offset);
    }
    bool Ended() const { return m_default ? m_finder.Ended() : m_scanner.Ended(); }
    std::uint64_t TextEnd() const { return m_default ? m_finder.TextEnd() : m_scanner.TextEnd(); }
    std::uint64_t PagesDone() const { return m_default ? m_finder.PagesDone() : m_scanner.PagesDone(); }
    // Every page end the finder gives is a form feed's.
    std::uint64_t HiddenFormFeeds() const { return m_default ? m_finder.PagesDone() : m_scanner.HiddenFormFeeds(); }

private:
    bool m_default;
    TPageEndFinder m_finder;
    TPageScanner m_scanner;
    std::vector<std::uint64_t>* m_ends = nullptr;
};

// A text of one piece at most, counted here: no thread, and no buffer
// larger than the text.
void CountOnePiece(const TSpoolDocument& document, TSequenceSet sequences, TInventoryCounter& counter)
{
    const std::uint64_t start = document.TextStart();
    const auto size = static_cast<std::size_t>(document.TextLimit() - start);
    const auto bytes = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, 1));
    const std::size_t got = size ? document.Source().ReadAt(start, bytes.get(), size) : 0;
    if (got < size)
        throw ESpoolChanged(document.Path()); // shorter than when it was opened
    TPageEnds finder(document.PageRule(), sequences, start);
    std::vector<std::uint64_t> pageEnds;
    finder.Feed(bytes.get(), got, start, pageEnds);
    finder.Finish(start + got, pageEnds);
    const std::uint64_t end = std::min(finder.TextEnd(), start + got);
    counter.Add({bytes.get(), static_cast<std::size_t>(end - start), start, 1, &pageEnds, finder.HiddenFormFeeds()});
    counter.End();
}

} // namespace

TByteInventory ScanInventory(const TSpoolDocument& document, TSequenceSet sequences)
{
    const TByteSource& source = document.Source();
    TInventoryCounter counter;
    counter.CountSequences(sequences);
    counter.SetRule(document.PageRule());
    if (document.TextLimit() - document.TextStart() <= TSpoolDocument::kPiece) {
        CountOnePiece(document, sequences, counter);
    } else {
        TPageEnds finder(document.PageRule(), sequences, document.TextStart());
        TPieceCounting counting(counter, TSpoolDocument::kPiece, [](bool) {});
        const std::uint64_t limit = document.TextLimit();
        std::uint64_t pos = document.TextStart();
        for (bool more = true; more;) {
            TPieceCounting::TSlot& slot = counting.Acquire();
            slot.pageEnds.clear();
            const std::uint64_t firstPage = finder.PagesDone() + 1;
            const std::uint64_t hiddenBefore = finder.HiddenFormFeeds();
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
                          finder.HiddenFormFeeds() - hiddenBefore};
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
