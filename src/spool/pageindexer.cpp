#include "pageindexer.h"

#include "bytesource.h"

#include <algorithm>
#include <string>

namespace {

// A record is kept of every page that ends this far or more past the end
// of the last page recorded, and of page 1.
constexpr std::uint64_t kRecordSpacing = 64 * 1024;

} // namespace

TPageIndexer::TPageIndexer(const TByteSource& source, std::uint64_t textStart, std::uint64_t textLimit,
                           TPageRule rule)
    : m_source(source), m_textStart(textStart), m_textLimit(std::max(textStart, textLimit)), m_rule(rule),
      m_scanner(textStart, [this](const TPageRecord& page) { OnPage(page); }, rule), m_scanPos(textStart),
      m_lastRecordEnd(textStart),
      // No piece is longer than the text: a small spool has small buffers.
      m_counting(static_cast<std::size_t>(std::clamp<std::uint64_t>(textLimit - std::min(textStart, textLimit), 1, kPiece)))
{
    m_counting.SetRule(rule);
    m_progress.bytesTotal = m_textLimit - m_textStart;
}

TPageIndexer::TPageIndexer(const TByteSource& source, TComplete index, TPageRule rule)
    : m_source(source), m_textStart(0), m_textLimit(0), m_rule(rule),
      m_scanner(0, [this](const TPageRecord& page) { OnPage(page); }, rule), m_counting(index.inventory)
{
    m_records.reserve(index.pages.size());
    for (TPageRecord& page : index.pages)
        m_records.push_back(std::make_shared<const TPageRecord>(std::move(page)));
    m_progress.pages = m_records.size();
    m_progress.lines = index.lines;
    m_progress.textEnd = index.textEnd;
    m_progress.complete = true;
}

TPageIndexer::~TPageIndexer() { Cancel(); }

void TPageIndexer::OnPage(const TPageRecord& page) const
{
    // Called by the scanner, on the scanning thread.
    m_pieceEnds->push_back(page.endOffset);
    if (page.number != 1 && page.endOffset - m_lastRecordEnd < kRecordSpacing)
        return;
    m_lastRecordEnd = page.endOffset;
    auto record = std::make_shared<TPageRecord>(page);
    record->marks.shrink_to_fit();
    const std::lock_guard lock(m_mutex);
    m_records.push_back(std::move(record));
}

bool TPageIndexer::ScanPiece() const
{
    const TInventoryCounting::TBuffer buffer = m_counting.Next();
    m_pieceEnds = buffer.pageEnds;
    const std::uint64_t hiddenBefore = m_scanner.HiddenFormFeeds();

    const std::uint64_t left = m_textLimit - m_scanPos;
    bool more = left > 0;
    bool changed = false;
    const std::uint64_t pieceStart = m_scanPos;
    const std::uint64_t pieceFirstPage = m_scanner.PagesDone() + 1;
    if (more) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
        std::size_t got = 0;
        try {
            got = m_source.ReadAt(m_scanPos, buffer.bytes, want);
        } catch (const ESpoolChanged&) {
            changed = true;
        }
        if (got < want)
            changed = true; // the file is shorter than when it was opened
        // A file rewritten, grown or shrunk under the scan stops it here: what
        // was counted of it is of no file.
        if (!changed) {
            try {
                m_source.CheckUnchanged();
            } catch (const ESpoolChanged&) {
                changed = true;
            }
        }
        more = m_scanner.Feed(buffer.bytes, got, m_scanPos) && !changed;
        m_scanPos += got;
    }
    if (!more)
        m_scanner.Finish(m_scanPos);
    // The piece is counted while it is still in the cache; bytes past the
    // end of the text (a NUL) are not.
    const std::uint64_t textEnd = m_scanner.Ended() ? std::min(m_scanner.TextEnd(), m_scanPos) : m_scanPos;
    const bool handedOver = m_counting.OnThread();
    m_counting.Count({buffer.bytes, static_cast<std::size_t>(textEnd - pieceStart), pieceStart, pieceFirstPage,
                       m_pieceEnds, m_scanner.HiddenFormFeeds() - hiddenBefore},
                      !more);
    const std::lock_guard lock(m_mutex);
    // A scan stopped by a change scanned only so far.
    m_progress.bytesScanned = (m_scanner.Ended() && !changed ? m_textLimit : m_scanPos) - m_textStart;
    m_progress.pages = m_scanner.PagesDone();
    m_progress.lines = m_scanner.LinesDone();
    m_progress.otherBreaks = m_scanner.OtherBreaks();
    m_linesBeforeCurrent = m_scanner.LinesBeforeCurrentPage();
    m_currentPageStart = m_scanner.CurrentPageOffset();
    m_textThrough = m_scanner.Ended() ? m_scanner.TextEnd() : m_scanPos;
    m_progress.changed = m_progress.changed || changed;
    if (!more) {
        m_progress.textEnd = m_scanner.TextEnd();
        // Counted elsewhere, the text is complete once the count is (Run).
        m_progress.complete = !handedOver;
    }
    return more;
}

void TPageIndexer::ScanFirstPage()
{
    while (!Progress().complete && m_scanner.PagesDone() == 0 && ScanPiece()) {
    }
    m_counting.Publish();
    m_progressed.notify_all();
}

void TPageIndexer::SkipInventory() { m_counting.Skip(); }

void TPageIndexer::ScanRest() const
{
    while (!Progress().complete && ScanPiece()) {
    }
    m_progressed.notify_all();
    m_finished.notify_all();
}

void TPageIndexer::Start(std::function<void()> onProgress)
{
    if (m_worker.joinable())
        return;
    if (Progress().complete) {
        // Page 1 was the whole text: the index is complete, and is reported so.
        if (onProgress)
            onProgress();
        return;
    }
    m_onProgress = std::move(onProgress);
    m_indexing = true;
    m_counting.StartThread();
    m_worker = std::thread([this] { Run(); });
}

void TPageIndexer::Run()
{
    using TClock = std::chrono::steady_clock;
    auto reported = TClock::now();
    bool more = true;
    while (more && !m_cancel.load(std::memory_order_relaxed)) {
        more = ScanPiece();
        m_progressed.notify_all();
        if (more && m_onProgress && TClock::now() - reported > std::chrono::milliseconds(50)) {
            reported = TClock::now();
            m_onProgress();
        }
    }
    if (!more) {
        if (m_counting.OnThread()) {
            m_counting.Drain();
            const std::lock_guard lock(m_mutex);
            m_progress.complete = true;
        }
        // Bytes rewritten in place during the scan leave the size alone but
        // not the modification time.
        try {
            m_source.CheckUnchanged();
        } catch (const ESpoolChanged&) {
            const std::lock_guard lock(m_mutex);
            m_progress.changed = true;
        }
    }
    // The last report is made before the worker counts as finished, so that
    // whoever waited for the index has had every report by then.
    if (!more && m_onProgress)
        m_onProgress();
    {
        // Under the lock, so that a waiter that saw the flag set also sees
        // the notification.
        const std::lock_guard lock(m_mutex);
        m_indexing = false;
    }
    m_progressed.notify_all();
    m_finished.notify_all();
}

void TPageIndexer::Cancel()
{
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
    m_counting.StopThread();
}

TPageIndexer::TProgress TPageIndexer::Progress() const
{
    const std::lock_guard lock(m_mutex);
    return m_progress;
}

void TPageIndexer::WaitForScan(std::chrono::milliseconds timeout) const
{
    if (!m_worker.joinable()) {
        if (!Progress().complete)
            ScanPiece();
        m_progressed.notify_all();
        return;
    }
    std::unique_lock lock(m_mutex);
    if (m_progress.complete)
        return;
    const std::uint64_t scanned = m_progress.bytesScanned;
    m_progressed.wait_for(lock, timeout, [&] { return m_progress.complete || m_progress.bytesScanned != scanned; });
}

void TPageIndexer::ScanFurther() const
{
    if (!m_worker.joinable())
        ScanRest();
    else
        WaitForScan(std::chrono::milliseconds(50));
}

void TPageIndexer::WaitForIndex() const
{
    if (!m_worker.joinable()) {
        // Nobody scans: the rest is scanned here.
        ScanRest();
        return;
    }
    // Until the worker is done, not only until the index is complete: the
    // check for a change made during the scan, and the last report, come
    // after the last page.
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [&] { return !m_indexing.load() || m_cancel.load(); });
}

TByteInventory TPageIndexer::Inventory() const
{
    // The progress first: the counts are published before the index is
    // marked complete.
    const TProgress progress = Progress();
    TByteInventory inventory = m_counting.Inventory();
    inventory.complete = progress.complete && !progress.changed && m_counting.Counting();
    return inventory;
}

std::optional<TPageRecord> TPageIndexer::FindFromRecords(TKey key, std::uint64_t value) const
{
    // What a page is ordered by, and whether it holds the value sought.
    auto start = [key](const TPageRecord& p) {
        return key == TKey::Number ? p.number : key == TKey::Line ? p.linesBefore : p.offset;
    };
    auto holds = [&](const TPageRecord& p) {
        switch (key) {
        case TKey::Number: return p.number == value;
        case TKey::Line: return value < p.linesBefore + p.lineCount;
        case TKey::Offset: return value < p.endOffset;
        }
        return false;
    };
    // The last record at or before the page sought.
    std::shared_ptr<const TPageRecord> from;
    {
        const std::lock_guard lock(m_mutex);
        const auto after = std::upper_bound(m_records.begin(), m_records.end(), value,
                                            [&](std::uint64_t v, const auto& r) { return v < start(*r); });
        if (after == m_records.begin())
            return std::nullopt;
        from = *(after - 1);
    }
    if (holds(*from))
        return *from;
    m_source.CheckUnchanged();
    std::optional<TPageRecord> found;
    TPageScanner scanner(
        *from,
        [&](const TPageRecord& p) {
            if (!found && holds(p))
                found = p;
        },
        m_rule);
    // The page lies before where the scan has got: what it found of the
    // NULs there holds, with no sequences to follow from the record on.
    if (m_sequences != TSequenceSet::None)
        scanner.SetTextThrough(TextThrough());
    std::uint64_t pos = from->endOffset;
    const std::size_t pieceSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(m_textLimit - std::min(pos, m_textLimit), 64 * 1024));
    const auto piece = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(pieceSize, 1));
    while (!found && pos < m_textLimit) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(m_textLimit - pos, pieceSize));
        const std::size_t got = m_source.ReadAt(pos, piece.get(), want);
        if (got < want)
            throw ESpoolChanged(m_source.Path());
        const bool more = scanner.Feed(piece.get(), got, pos);
        pos += got;
        if (!more)
            break;
    }
    if (!found)
        scanner.Finish(pos);
    if (!found)
        throw ESpoolChanged(m_source.Path()); // the index said the page was there
    return found;
}

std::uint64_t TPageIndexer::TextThrough() const
{
    const std::lock_guard lock(m_mutex);
    return m_progress.complete ? m_progress.textEnd : m_textThrough;
}

TPageIndexer::TPageLookup TPageIndexer::FindPage(std::uint64_t N) const
{
    N = std::max<std::uint64_t>(N, 1);
    TProgress progress;
    std::uint64_t beforeCurrent = 0;
    {
        const std::lock_guard lock(m_mutex);
        progress = m_progress;
        beforeCurrent = m_linesBeforeCurrent;
    }
    if (progress.changed)
        throw ESpoolChanged(m_source.Path());
    TPageLookup lookup;
    if (N <= progress.pages) {
        // Page 1 has a record once it has ended: a page that has ended is found.
        const std::optional<TPageRecord> page = FindFromRecords(TKey::Number, N);
        if (!page)
            throw ESpoolChanged(m_source.Path());
        lookup.outcome = TLookup::Found;
        lookup.page = *page;
        lookup.linesBefore = page->linesBefore;
    } else if (progress.complete) {
        lookup.outcome = TLookup::Beyond;
        lookup.linesBefore = progress.lines;
    } else {
        lookup.linesBefore = N == progress.pages + 1 ? beforeCurrent : progress.lines;
    }
    return lookup;
}

std::optional<TPageRecord> TPageIndexer::PageNow(std::uint64_t N) const
{
    for (;;) {
        TPageLookup lookup = FindPage(N);
        switch (lookup.outcome) {
        case TLookup::Found: return std::move(lookup.page);
        case TLookup::Beyond: return std::nullopt;
        case TLookup::NotYet: ScanFurther(); break;
        }
    }
}

std::optional<TPageRecord> TPageIndexer::PageOfLine(std::uint64_t line) const
{
    for (;;) {
        const TProgress progress = Progress();
        if (progress.changed)
            throw ESpoolChanged(m_source.Path());
        if (line < progress.lines || progress.complete)
            break;
        ScanFurther();
    }
    // Lines of the page being scanned are not in a record yet.
    for (;;) {
        const TProgress progress = Progress();
        if (line >= progress.lines && progress.complete)
            return std::nullopt;
        std::optional<TPageRecord> page = FindFromRecords(TKey::Line, line);
        if (page && line < page->linesBefore + page->lineCount)
            return page;
        ScanFurther();
    }
}

std::optional<TPageRecord> TPageIndexer::PageHolding(TKey key, std::uint64_t value,
                                                     const std::atomic<bool>& cancel) const
{
    for (;;) {
        bool ended = false;
        {
            std::unique_lock lock(m_mutex);
            if (m_progress.changed)
                throw ESpoolChanged(m_source.Path());
            if (m_progress.complete) {
                const std::uint64_t end = key == TKey::Number ? m_progress.pages
                                          : key == TKey::Line ? m_progress.lines
                                                              : m_progress.textEnd;
                if (key == TKey::Number ? value == 0 || value > end : value >= end)
                    return std::nullopt;
                ended = true;
            } else {
                // Pages that have ended lie before the one being scanned.
                ended = key == TKey::Number ? value <= m_progress.pages
                        : key == TKey::Line ? value < m_linesBeforeCurrent
                                            : value < m_currentPageStart;
                if (!ended) {
                    if (cancel.load() || !m_indexing.load())
                        return std::nullopt;
                    const std::uint64_t scanned = m_progress.bytesScanned;
                    m_progressed.wait_for(lock, std::chrono::milliseconds(10), [&] {
                        return m_progress.complete || m_progress.bytesScanned != scanned || !m_indexing.load();
                    });
                }
            }
        }
        if (ended)
            return FindFromRecords(key, value);
    }
}
