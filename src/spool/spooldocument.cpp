#include "spooldocument.h"

#include "bytesource.h"
#include "errors.h"
#include "pagescanner.h"
#include "piececounting.h"
#include "spoolpage.h"

#include <algorithm>
#include <climits>

namespace {

// A record is kept of every page that ends this far or more past the end
// of the last page recorded, and of page 1.
constexpr std::uint64_t kRecordSpacing = 64 * 1024;
// How many opened pages are kept for a turn back.
constexpr std::size_t kRecentPages = 4;

// The inventory of a list of lines, counted line by line.
TByteInventory ListInventory(const TStringList& lines)
{
    TByteInventory inventory;
    std::uint64_t page = 1;
    for (int i = 0; i < lines.Count(); ++i) {
        std::string_view line = lines[i];
        const bool endsPage = !line.empty() && line.back() == '\f';
        if (endsPage)
            line.remove_suffix(1);
        for (const char c : line) {
            const auto b = static_cast<unsigned char>(c);
            if (!inventory.count[b]++)
                inventory.firstPage[b] = page;
        }
        if (endsPage)
            ++page;
    }
    return inventory;
}

} // namespace

TSpoolDocument::TSpoolDocument(std::unique_ptr<TByteSource> source, TStringList header, std::uint64_t textStart,
                               std::uint64_t textLimit)
    : m_source(std::move(source)), m_header(std::move(header)), m_textStart(textStart),
      m_textLimit(std::max(textStart, textLimit)), m_scanPos(textStart)
{
    m_scanner = std::make_unique<TPageScanner>(textStart, [this](const TPageRecord& page) { OnPage(page); });
    m_progress.bytesTotal = m_textLimit - m_textStart;
    m_lastRecordEnd = textStart;
}

TSpoolDocument::~TSpoolDocument() { Cancel(); }

std::shared_ptr<TSpoolDocument> TSpoolDocument::FromLines(const TStringList& lines)
{
    auto document = std::make_shared<TSpoolDocument>(std::make_unique<TMemoryByteSource>(std::string()),
                                                     TStringList(), 0, 0);
    document->m_isList = true;
    document->m_lines = lines;
    // A record of every page; a page ends at a line whose last byte is a
    // form feed.
    const std::uint64_t count = static_cast<std::uint64_t>(lines.Count());
    TPageRecord page;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::string_view line = lines[static_cast<int>(i)];
        if (page.lineCount == 0) {
            page.number = document->m_records.size() + 1;
            page.offset = i;
            page.linesBefore = i;
            page.longest = 0;
        }
        ++page.lineCount;
        page.longest = std::max<std::uint64_t>(page.longest, line.size());
        page.endsWithFormFeed = !line.empty() && line.back() == '\f';
        if (page.endsWithFormFeed || i + 1 == count) {
            page.endOffset = i + 1;
            page.marks = {{0, page.offset}};
            document->m_records.push_back(std::make_shared<TPageRecord>(page));
            page.lineCount = 0;
        }
    }
    document->m_inventory = ListInventory(lines);
    document->m_progress.pages = document->m_records.size();
    document->m_progress.lines = count;
    document->m_progress.textEnd = count;
    document->m_progress.complete = true;
    return document;
}

const std::string& TSpoolDocument::Path() const { return m_source->Path(); }

void TSpoolDocument::Unlock() { m_source->Unlock(); }

void TSpoolDocument::OnPage(const TPageRecord& page)
{
    // Called by the scanner, on the scanning thread.
    m_piece.ends->push_back(page.endOffset);
    if (page.endsWithFormFeed)
        ++m_piece.finalFormFeeds;
    if (page.number != 1 && page.endOffset - m_lastRecordEnd < kRecordSpacing)
        return;
    m_lastRecordEnd = page.endOffset;
    auto record = std::make_shared<TPageRecord>(page);
    record->marks.shrink_to_fit();
    const std::lock_guard lock(m_mutex);
    m_records.push_back(std::move(record));
}

bool TSpoolDocument::ScanPiece()
{
    // Counted on the counting thread, the piece goes into one of its buffers.
    TPieceCounting::TSlot* slot = m_counting ? &m_counting->Acquire() : nullptr;
    if (!slot && !m_ownPiece)
        m_ownPiece = std::make_unique<char[]>(kPiece);
    char* buffer = slot ? slot->bytes.get() : m_ownPiece.get();
    m_piece.ends = slot ? &slot->pageEnds : &m_ownEnds;
    m_piece.ends->clear();
    m_piece.finalFormFeeds = 0;

    const std::uint64_t left = m_textLimit - m_scanPos;
    bool more = left > 0;
    bool changed = false;
    const std::uint64_t pieceStart = m_scanPos;
    const std::uint64_t pieceFirstPage = m_scanner->PagesDone() + 1;
    if (more) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
        std::size_t got = 0;
        try {
            got = m_source->ReadAt(m_scanPos, buffer, want);
        } catch (const ESpoolChanged&) {
            changed = true;
        }
        if (got < want)
            changed = true; // the file is shorter than when it was opened
        more = m_scanner->Feed(buffer, got, m_scanPos) && !changed;
        m_scanPos += got;
    }
    if (!more)
        m_scanner->Finish(m_scanPos);
    // The piece is counted while it is still in the cache; bytes past the
    // end of the text (a NUL) are not.
    const std::uint64_t textEnd = m_scanner->Ended() ? std::min(m_scanner->TextEnd(), m_scanPos) : m_scanPos;
    const TInventoryCounter::TPiece piece{buffer, static_cast<std::size_t>(textEnd - pieceStart), pieceStart,
                                          pieceFirstPage, m_piece.ends, m_piece.finalFormFeeds};
    if (slot) {
        slot->piece = piece;
        slot->last = !more;
        m_counting->Submit(*slot);
    } else if (m_countBytes) {
        m_counter.Add(piece);
        if (!more)
            m_counter.End();
        PublishInventory(!more);
    }
    const std::lock_guard lock(m_mutex);
    m_progress.bytesScanned = (m_scanner->Ended() ? m_textLimit : m_scanPos) - m_textStart;
    m_progress.pages = m_scanner->PagesDone();
    m_progress.lines = m_scanner->LinesDone();
    m_linesBeforeCurrent = m_scanner->LinesBeforeCurrentPage();
    m_currentPageStart = m_scanner->CurrentPageOffset();
    m_progress.changed = m_progress.changed || changed;
    if (!more) {
        m_textEnd = m_scanner->TextEnd();
        m_progress.textEnd = m_textEnd;
        // Counted elsewhere, the text is complete once the count is (Run).
        m_progress.complete = !slot;
        m_ownPiece.reset();
    }
    return more;
}

void TSpoolDocument::PublishInventory(bool now)
{
    // Adding up the counters takes a while: not after every piece.
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - m_published < std::chrono::milliseconds(50))
        return;
    m_published = time;
    TByteInventory inventory;
    m_counter.CopyTo(inventory);
    const std::lock_guard lock(m_mutex);
    m_inventory = inventory;
}

void TSpoolDocument::ScanFirstPage()
{
    while (!Progress().complete && m_scanner->PagesDone() == 0 && ScanPiece()) {
    }
    if (m_countBytes)
        PublishInventory(true);
    m_progressed.notify_all();
}

void TSpoolDocument::IndexNow()
{
    while (!Progress().complete && ScanPiece()) {
    }
    m_progressed.notify_all();
    m_finished.notify_all();
}

void TSpoolDocument::StartIndexing(std::function<void()> onProgress)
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
    if (m_countBytes)
        m_counting = std::make_unique<TPieceCounting>(m_counter, kPiece, [this](bool last) { PublishInventory(last); });
    m_worker = std::thread([this] { Run(); });
}

void TSpoolDocument::Run()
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
        if (m_counting) {
            m_counting->Drain();
            const std::lock_guard lock(m_mutex);
            m_progress.complete = true;
        }
        // Bytes rewritten in place during the scan leave the size alone but
        // not the modification time.
        try {
            m_source->CheckUnchanged();
        } catch (const ESpoolChanged&) {
            const std::lock_guard lock(m_mutex);
            m_progress.changed = true;
        }
    }
    {
        // Under the lock, so that a waiter that saw the flag set also sees
        // the notification.
        const std::lock_guard lock(m_mutex);
        m_indexing = false;
    }
    m_progressed.notify_all();
    m_finished.notify_all();
    if (!more && m_onProgress)
        m_onProgress();
}

void TSpoolDocument::Cancel()
{
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
    // What was handed over is counted before the counting thread goes.
    m_counting.reset();
}

TSpoolDocument::TProgress TSpoolDocument::Progress() const
{
    const std::lock_guard lock(m_mutex);
    return m_progress;
}

void TSpoolDocument::WaitForScan(std::chrono::milliseconds timeout) const
{
    if (!m_worker.joinable()) {
        auto* self = const_cast<TSpoolDocument*>(this);
        if (!Progress().complete)
            self->ScanPiece();
        m_progressed.notify_all();
        return;
    }
    std::unique_lock lock(m_mutex);
    if (m_progress.complete)
        return;
    const std::uint64_t scanned = m_progress.bytesScanned;
    m_progressed.wait_for(lock, timeout, [&] { return m_progress.complete || m_progress.bytesScanned != scanned; });
}

void TSpoolDocument::WaitForIndex() const
{
    if (!m_worker.joinable()) {
        // Nobody scans: the rest is scanned here.
        const_cast<TSpoolDocument*>(this)->IndexNow();
        return;
    }
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [&] { return m_progress.complete || m_cancel.load(); });
}

std::uint64_t TSpoolDocument::PageCount() const
{
    WaitForIndex();
    return Progress().pages;
}

std::uint64_t TSpoolDocument::LineCount() const
{
    WaitForIndex();
    return Progress().lines;
}

TByteInventory TSpoolDocument::Inventory() const
{
    const std::lock_guard lock(m_mutex);
    TByteInventory inventory = m_inventory;
    inventory.complete = m_progress.complete && m_countBytes;
    return inventory;
}

bool TSpoolDocument::FindFromRecords(TKey key, std::uint64_t value, TPageRecord& page) const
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
            return false;
        from = *(after - 1);
    }
    if (holds(*from)) {
        page = *from;
        return true;
    }
    m_source->CheckUnchanged();
    bool found = false;
    TPageScanner scanner(*from, [&](const TPageRecord& p) {
        if (!found && holds(p)) {
            page = p;
            found = true;
        }
    });
    std::string piece(64 * 1024, '\0');
    std::uint64_t pos = from->endOffset;
    while (!found && pos < m_textLimit) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(m_textLimit - pos, piece.size()));
        const std::size_t got = m_source->ReadAt(pos, piece.data(), want);
        if (got < want)
            throw ESpoolChanged(Path());
        const bool more = scanner.Feed(piece.data(), got, pos);
        pos += got;
        if (!more)
            break;
    }
    if (!found)
        scanner.Finish(pos);
    if (!found)
        throw ESpoolChanged(Path()); // the index said the page was there
    return true;
}

TSpoolDocument::TLookup TSpoolDocument::FindPage(std::uint64_t N, TPageRecord& page,
                                                 std::uint64_t& linesBefore) const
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
        throw ESpoolChanged(Path());
    if (N <= progress.pages) {
        FindFromRecords(TKey::Number, N, page);
        linesBefore = page.linesBefore;
        return TLookup::Found;
    }
    if (progress.complete) {
        linesBefore = progress.lines;
        return TLookup::Beyond;
    }
    linesBefore = N == progress.pages + 1 ? beforeCurrent : progress.lines;
    return TLookup::NotYet;
}

bool TSpoolDocument::PageNow(std::uint64_t N, TPageRecord& page) const
{
    for (;;) {
        std::uint64_t linesBefore = 0;
        switch (FindPage(N, page, linesBefore)) {
        case TLookup::Found: return true;
        case TLookup::Beyond: return false;
        case TLookup::NotYet:
            if (!m_worker.joinable())
                const_cast<TSpoolDocument*>(this)->IndexNow();
            else
                WaitForScan(std::chrono::milliseconds(50));
            break;
        }
    }
}

std::shared_ptr<TSpoolPage> TSpoolDocument::OpenPage(const TPageRecord& page) const
{
    for (auto it = m_recentPages.begin(); it != m_recentPages.end(); ++it) {
        if ((*it)->Record().number == page.number) {
            auto found = *it;
            m_recentPages.erase(it);
            m_recentPages.push_back(found);
            return found;
        }
    }
    auto opened = std::make_shared<TSpoolPage>(*m_source, ListLines(), page);
    if (m_recentPages.size() == kRecentPages)
        m_recentPages.erase(m_recentPages.begin());
    m_recentPages.push_back(opened);
    return opened;
}

bool TSpoolDocument::PageHolding(TKey key, std::uint64_t value, TPageRecord& page,
                                 const std::atomic<bool>& cancel) const
{
    for (;;) {
        bool ended = false;
        {
            std::unique_lock lock(m_mutex);
            if (m_progress.changed)
                throw ESpoolChanged(Path());
            if (m_progress.complete) {
                const std::uint64_t end = key == TKey::Number ? m_progress.pages
                                          : key == TKey::Line ? m_progress.lines
                                                              : m_progress.textEnd;
                if (key == TKey::Number ? value == 0 || value > end : value >= end)
                    return false;
                ended = true;
            } else {
                // Pages that have ended lie before the one being scanned.
                ended = key == TKey::Number ? value <= m_progress.pages
                        : key == TKey::Line ? value < m_linesBeforeCurrent
                                            : value < m_currentPageStart;
                if (!ended) {
                    if (cancel.load() || !m_indexing.load())
                        return false;
                    const std::uint64_t scanned = m_progress.bytesScanned;
                    m_progressed.wait_for(lock, std::chrono::milliseconds(10), [&] {
                        return m_progress.complete || m_progress.bytesScanned != scanned || !m_indexing.load();
                    });
                }
            }
        }
        if (ended)
            return FindFromRecords(key, value, page);
    }
}

bool TSpoolDocument::HasTextAt(std::uint64_t offset) const
{
    if (m_isList)
        return offset < static_cast<std::uint64_t>(m_lines.Count());
    if (offset >= m_textLimit)
        return false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_progress.complete && offset >= m_textEnd)
            return false;
    }
    char byte = '\0';
    return m_source->ReadAt(offset, &byte, 1) == 1 && byte != '\0';
}

std::string TSpoolDocument::Line(std::uint64_t i) const
{
    if (m_isList) {
        if (i >= static_cast<std::uint64_t>(m_lines.Count()))
            throw EListError(static_cast<long long>(std::min<std::uint64_t>(i, INT64_MAX)));
        return std::string(m_lines[static_cast<int>(i)]);
    }
    for (;;) {
        const TProgress progress = Progress();
        if (progress.changed)
            throw ESpoolChanged(Path());
        if (i < progress.lines || progress.complete)
            break;
        if (!m_worker.joinable())
            const_cast<TSpoolDocument*>(this)->IndexNow();
        else
            WaitForScan(std::chrono::milliseconds(50));
    }
    // Lines of the page being scanned are not in a record yet.
    for (;;) {
        const TProgress progress = Progress();
        if (i >= progress.lines && progress.complete)
            throw EListError(static_cast<long long>(std::min<std::uint64_t>(i, INT64_MAX)));
        TPageRecord page;
        if (FindFromRecords(TKey::Line, i, page) && i < page.linesBefore + page.lineCount)
            return TSpoolPage(*m_source, ListLines(), page).RowText(i - page.linesBefore);
        if (!m_worker.joinable())
            const_cast<TSpoolDocument*>(this)->IndexNow();
        else
            WaitForScan(std::chrono::milliseconds(50));
    }
}
