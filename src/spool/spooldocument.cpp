/*
 * Puts a document together from a byte source, a text reader and a page index, and answers calls
 * by passing them to one of the three. The index says which page holds a line or where the text
 * ends; the text reader then turns that page record into rows. Calls that need the whole index, or
 * a part the scan has not reached, wait for it first. The list of recently opened pages is changed
 * without a lock, so opening pages belongs to one thread.
 */
#include "spooldocument.h"

#include "bytesource.h"
#include "errors.h"
#include "filetextsource.h"
#include "listtextsource.h"
#include "searchrequest.h"
#include "spoolpage.h"

#include <algorithm>
#include <climits>

namespace {

// How many opened pages are kept for a turn back.
constexpr std::size_t kRecentPages = 4;

} // namespace

TSpoolDocument::TSpoolDocument(std::unique_ptr<TByteSource> source, TStringList header, std::uint64_t textStart,
                               std::uint64_t textLimit, TPageRule rule)
    : m_source(std::move(source)), m_header(std::move(header)),
      m_text(std::make_unique<TFileTextSource>(*m_source, textLimit, rule)),
      m_index(std::make_unique<TPageIndexer>(*m_source, textStart, textLimit, rule))
{
}

TSpoolDocument::TSpoolDocument(std::unique_ptr<TByteSource> source, TStringList header,
                               std::unique_ptr<TTextSource> text, std::unique_ptr<TPageIndexer> index)
    : m_source(std::move(source)), m_header(std::move(header)), m_text(std::move(text)), m_index(std::move(index))
{
}

// The worker is stopped while the source and the text still exist.
TSpoolDocument::~TSpoolDocument() { Cancel(); }

std::shared_ptr<TSpoolDocument> TSpoolDocument::FromLines(const TStringList& lines, TPageRule rule)
{
    // The lines are in no file: the source is empty.
    auto source = std::make_unique<TMemoryByteSource>(std::string());
    auto text = std::make_unique<TListTextSource>(lines, rule);
    // The index is built on the source before the pointer is moved below; the move leaves the
    // object at its address, so a reference to it stays good.
    auto index = std::make_unique<TPageIndexer>(*source, text->Index(), rule);
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<TSpoolDocument>(
        new TSpoolDocument(std::move(source), TStringList(), std::move(text), std::move(index)));
}

void TSpoolDocument::CountSequences(TSequenceSet set)
{
    m_index->CountSequences(set);
    // Reader and index must agree on whether a NUL can belong to the text.
    m_text->SetNulsInText(set != TSequenceSet::None);
}

const std::string& TSpoolDocument::Path() const { return m_source->Path(); }

TFileState TSpoolDocument::FileState(const std::string& path) const { return m_source->StateAt(path); }

void TSpoolDocument::Renamed() { m_source->Renamed(); }

void TSpoolDocument::Unlock() { m_source->Unlock(); }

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

// Kept pages are matched by number alone and ordered by use: with 1, 2, 3, 4 kept, opening 2 gives
// 1, 3, 4, 2, and opening 5 then drops 1.
std::shared_ptr<TSpoolPage> TSpoolDocument::OpenPage(const TPageRecord& page) const
{
    const auto recent = std::find_if(m_recentPages.begin(), m_recentPages.end(),
                                     [&](const auto& p) { return p->Record().number == page.number; });
    if (recent != m_recentPages.end()) {
        // The most recent last.
        std::rotate(recent, recent + 1, m_recentPages.end());
        return m_recentPages.back();
    }
    auto opened = m_text->OpenPage(page);
    if (m_recentPages.size() == kRecentPages)
        m_recentPages.erase(m_recentPages.begin());
    m_recentPages.push_back(opened);
    return opened;
}

bool TSpoolDocument::HasTextAt(std::uint64_t offset) const
{
    const TProgress progress = Progress();
    if (progress.complete && offset >= progress.textEnd)
        return false;
    // A NUL past where the scan has got may yet end the text.
    if (Sequences() != TSequenceSet::None) {
        while (offset >= m_index->TextThrough()) {
            // The scan can finish without passing the offset, so its end is asked for afresh;
            // otherwise the loop would not end.
            if (Progress().complete)
                return offset < Progress().textEnd && m_text->HasTextAt(offset);
            WaitForScan(std::chrono::milliseconds(10));
        }
    }
    return m_text->HasTextAt(offset);
}

std::string TSpoolDocument::Line(std::uint64_t i) const
{
    const std::optional<TPageRecord> page = m_index->PageOfLine(i);
    if (!page)
        throw EListError(static_cast<long long>(std::min<std::uint64_t>(i, LLONG_MAX)));
    // Read apart from the pages kept for the view.
    return m_text->OpenPage(*page)->RowText(i - page->linesBefore);
}

std::optional<TSearchHit> TSpoolDocument::Find(const TSearchRequest& request, const std::atomic<bool>& cancel) const
{
    return m_text->Find(*m_index, request, cancel);
}
