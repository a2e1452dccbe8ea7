#include "inventoryscan.h"

#include "bytesource.h"
#include "pageendfinder.h"
#include "pagescanner.h"
#include "piececounting.h"
#include "spooldocument.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <sched.h>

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

// The threads at work on scans of this process, against the cores it may
// run on: a scan takes a thread to count for it only while a core would
// otherwise be idle.
class TCountingShare {
public:
    TCountingShare() { s_threads.fetch_add(1, std::memory_order_relaxed); }
    ~TCountingShare() { s_threads.fetch_sub(1, std::memory_order_relaxed); }
    TCountingShare(const TCountingShare&) = delete;
    TCountingShare& operator=(const TCountingShare&) = delete;

    static bool CoreIdle() { return s_threads.load(std::memory_order_relaxed) < Cores(); }
    static bool CoresTaken() { return s_threads.load(std::memory_order_relaxed) > Cores(); }

private:
    static int Cores()
    {
        static const int cores = [] {
            cpu_set_t cpus;
            CPU_ZERO(&cpus);
            if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
                return CPU_COUNT(&cpus);
            return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        }();
        return cores;
    }
    static inline std::atomic<int> s_threads{0};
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

TByteInventory ScanInventory(const TSpoolDocument& document, TSequenceSet sequences, TCountingThread thread)
{
    const TByteSource& source = document.Source();
    TInventoryCounter counter;
    counter.CountSequences(sequences);
    counter.SetRule(document.PageRule());
    const TCountingShare share;
    if (document.TextLimit() - document.TextStart() <= TSpoolDocument::kPiece) {
        CountOnePiece(document, sequences, counter);
    } else {
        TPageEnds finder(document.PageRule(), sequences, document.TextStart());
        // A core with nothing to do takes over the counting, and gives it
        // back when it is wanted for a scan of its own.
        const auto wantThread = [thread](bool has) {
            switch (thread) {
            case TCountingThread::WhenIdle:
                break;
            case TCountingThread::Here:
                return false;
            case TCountingThread::OwnThread:
                return true;
            case TCountingThread::InTurn:
                return !has;
            }
            return has ? !TCountingShare::CoresTaken() : TCountingShare::CoreIdle();
        };
        // The counting thread is made the first time it is wanted and only
        // waits while it is not: a scan may hand over and take back many times.
        std::unique_ptr<TPieceCounting> counting;
        std::optional<TCountingShare> helper; // while pieces are handed over
        TPieceCounting::TSlot own;
        own.bytes = std::make_unique_for_overwrite<char[]>(TSpoolDocument::kPiece);
        const std::uint64_t limit = document.TextLimit();
        std::uint64_t pos = document.TextStart();
        for (bool more = true; more;) {
            if (!helper && wantThread(false)) {
                if (!counting)
                    counting = std::make_unique<TPieceCounting>(counter, TSpoolDocument::kPiece, [](bool) {});
                helper.emplace();
            } else if (helper && !wantThread(true)) {
                counting->Drain(); // the pieces handed over are counted before the next one here
                helper.reset();
            }
            TPieceCounting::TSlot& slot = helper ? counting->Acquire() : own;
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
            if (helper) {
                counting->Submit(slot);
            } else {
                counter.Add(slot.piece);
                if (slot.last)
                    counter.End();
            }
            pos += got;
        }
        if (counting)
            counting->Drain();
    }
    // Bytes rewritten in place leave the size alone but not the modification time.
    source.CheckUnchanged();
    TByteInventory inventory;
    counter.CopyTo(inventory);
    inventory.complete = true;
    return inventory;
}
