#pragma once

#include "pageindexer.h"
#include "stringlist.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TByteSource;
class TSpoolPage;
enum class TFileState;
class TTextSource;
struct TSearchHit;
struct TSearchRequest;

// A spool: its header items, and its text as lines grouped in pages, read
// from the file on demand. It keeps an index, not the text (TPageIndexer):
// page 1 is found by reading only as far as its end (ScanFirstPage), the
// rest by one scan on a worker thread (StartIndexing). A document may also
// hold a list of lines in memory (FromLines), indexed at once.
//
// Thread use: the worker only reads the file and fills the index; every
// other member is called from one thread (the window's), except where the
// index says otherwise. The callbacks run on the worker.
class TSpoolDocument {
public:
    using TProgress = TPageIndexer::TProgress;
    using TKey = TPageIndexer::TKey;
    using TLookup = TPageIndexer::TLookup;
    using TPageLookup = TPageIndexer::TPageLookup;
    // Pieces of this size are read and scanned at a time.
    static constexpr std::size_t kPiece = TPageIndexer::kPiece;

    // The text is the bytes [textStart, textLimit) of `source`, up to a NUL.
    // Its pages break by `rule`.
    TSpoolDocument(std::unique_ptr<TByteSource> source, TStringList header, std::uint64_t textStart,
                   std::uint64_t textLimit, TPageRule rule = {});
    ~TSpoolDocument();
    TSpoolDocument(const TSpoolDocument&) = delete;
    TSpoolDocument& operator=(const TSpoolDocument&) = delete;

    // A document of a copy of `lines`, held in memory and indexed at once.
    // Its lines stay exactly as given, whatever bytes they hold; offsets in
    // its page records count lines.
    static std::shared_ptr<TSpoolDocument> FromLines(const TStringList& lines, TPageRule rule = {});

    const TStringList& Header() const { return m_header; }
    // Where its pages break.
    TPageRule PageRule() const { return m_index->Rule(); }
    const std::string& Path() const;
    const TByteSource& Source() const { return *m_source; }
    // How the file under `path` (the document's own path, or the name its
    // file was renamed to since) stands against the one read.
    TFileState FileState(const std::string& path) const;
    TFileState FileState() const { return FileState(Path()); }
    // Its file was renamed, and nothing else: see TByteSource::Renamed.
    void Renamed();
    // Gives up the lock on the file and keeps it open: other copies of
    // spooltab may open it again, and a file replaced by a rename goes on
    // showing what was read.
    void Unlock();

    // Scans until page 1 has ended (or the text has).
    void ScanFirstPage() { m_index->ScanFirstPage(); }
    // The rest of the scan counts no bytes: for a caller that needs the
    // pages only. The inventory then stays as far as it got.
    void SkipInventory() { m_index->SkipInventory(); }
    // The inventory counts the bytes inside the control sequences of `set`
    // apart (TByteInventory::inSequences), and a NUL inside one is a byte
    // of the text, which ends at its first NUL outside them (see
    // TPageScanner::SetSequences); told before page 1 is scanned.
    void CountSequences(TSequenceSet set);
    TSequenceSet Sequences() const { return m_index->Sequences(); }
    // Scans the rest on a worker thread; `onProgress` is called from it now
    // and then and once more when the index is complete (at once, on the
    // caller's thread, when it already is).
    void StartIndexing(std::function<void()> onProgress = {}) { m_index->Start(std::move(onProgress)); }
    // Scans the rest here and now.
    void IndexNow() { m_index->IndexNow(); }
    // Stops the worker; the index stays as far as it got.
    void Cancel() { m_index->Cancel(); }
    // Whether a worker is building the index now.
    bool Indexing() const { return m_index->Indexing(); }

    TProgress Progress() const { return m_index->Progress(); }
    // Waits until the scan gets further or ends, at most `timeout`. With no
    // worker running, scans the next piece here instead.
    void WaitForScan(std::chrono::milliseconds timeout) const { m_index->WaitForScan(timeout); }
    // Waits for the whole index; the page and line counts are then exact.
    void WaitForIndex() const { m_index->WaitForIndex(); }
    std::uint64_t PageCount() const;
    std::uint64_t LineCount() const;
    // How often each byte shows and on which page first, counted by the
    // same scan as the index: complete once the index is.
    TByteInventory Inventory() const { return m_index->Inventory(); }

    // Page N (from 1), as far as the index has got. Throws ESpoolChanged.
    [[nodiscard]] TPageLookup FindPage(std::uint64_t N) const { return m_index->FindPage(N); }
    // Page N, found now, waiting for the scan when it has not got there;
    // none when the text has fewer pages.
    [[nodiscard]] std::optional<TPageRecord> PageNow(std::uint64_t N) const { return m_index->PageNow(N); }
    // The page that holds line `value` of the whole text (from 0), or the
    // byte at source offset `value`, waiting for the index to get there.
    // Safe on any thread while the index is complete or a worker builds it.
    // None when the text ends before it, or when `cancel` is set during the
    // wait. Throws ESpoolChanged.
    [[nodiscard]] std::optional<TPageRecord> PageHolding(TKey key, std::uint64_t value,
                                                         const std::atomic<bool>& cancel) const
    {
        return m_index->PageHolding(key, value, cancel);
    }
    // The page's rows, read when asked; recent pages are kept. The page is
    // the document's: it lives no longer than the document.
    std::shared_ptr<TSpoolPage> OpenPage(const TPageRecord& page) const;
    // Where the text's bytes lie in the source: from TextStart, up to the
    // first NUL before TextLimit (under a reading of control sequences, the
    // first NUL outside one).
    std::uint64_t TextStart() const { return m_index->TextStart(); }
    std::uint64_t TextLimit() const { return m_index->TextLimit(); }

    // Whether a line of the text starts at `offset`.
    bool HasTextAt(std::uint64_t offset) const;
    // Line i of the whole text (from 0), as it stands in the file; waits for
    // the scan to get there. Throws EListError past the last line.
    std::string Line(std::uint64_t i) const;
    // The match that `request` asks for, when its pattern can match (see
    // SearchSpool), on any thread while the index is complete or a worker
    // builds it. Throws TSearchCancelled once `cancel` is set.
    [[nodiscard]] std::optional<TSearchHit> Find(const TSearchRequest& request, const std::atomic<bool>& cancel) const;

private:
    TSpoolDocument(std::unique_ptr<TByteSource> source, TStringList header, std::unique_ptr<TTextSource> text,
                   std::unique_ptr<TPageIndexer> index);

    // Declared in this order so that the index (and its worker) goes
    // before the text and the source it reads.
    std::unique_ptr<TByteSource> m_source;
    TStringList m_header;
    std::unique_ptr<TTextSource> m_text;
    std::unique_ptr<TPageIndexer> m_index;
    mutable std::vector<std::shared_ptr<TSpoolPage>> m_recentPages;
};
