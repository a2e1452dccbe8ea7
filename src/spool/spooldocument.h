#pragma once

#include "byteinventory.h"
#include "pagerecord.h"
#include "stringlist.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class TByteSource;
class TPageScanner;
class TPieceCounting;
class TSpoolPage;

// A spool: its header items, and its text as lines grouped in pages, read
// from the file on demand. It keeps an index, not the text: page 1 is found
// by reading only as far as its end (ScanFirstPage), the rest by one scan on
// a worker thread (StartIndexing). The index keeps a record of every page
// that ends 64 KiB or more past the previous record, so it stays a small
// fraction of the file however short the pages; any other page is found by
// scanning at most that far from the record before it.
//
// Thread use: the worker only reads the file and fills the index; every
// other member is called from one thread (the window's). The callbacks run
// on the worker.
class TSpoolDocument {
public:
    // The text is the bytes [textStart, textLimit) of `source`, up to a NUL.
    TSpoolDocument(std::unique_ptr<TByteSource> source, TStringList header, std::uint64_t textStart,
                   std::uint64_t textLimit);
    ~TSpoolDocument();
    TSpoolDocument(const TSpoolDocument&) = delete;
    TSpoolDocument& operator=(const TSpoolDocument&) = delete;

    // A document of a copy of `lines`, held in memory and indexed at once.
    // Its lines stay exactly as given, whatever bytes they hold; offsets in
    // its page records count lines.
    static std::shared_ptr<TSpoolDocument> FromLines(const TStringList& lines);
    // The lines of a document made FromLines, or null.
    const TStringList* ListLines() const { return m_isList ? &m_lines : nullptr; }

    const TStringList& Header() const { return m_header; }
    const std::string& Path() const;
    const TByteSource& Source() const { return *m_source; }
    // Gives up the lock on the file and keeps it open: other copies of
    // spooltab may open it again, and a file replaced by a rename goes on
    // showing what was read.
    void Unlock();

    // Scans until page 1 has ended (or the text has).
    void ScanFirstPage();
    // The rest of the scan counts no bytes: for a caller that needs the
    // pages only. The inventory then stays as far as it got.
    void SkipInventory() { m_countBytes = false; }
    // Scans the rest on a worker thread; `onProgress` is called from it now
    // and then and once more when the index is complete (at once, on the
    // caller's thread, when it already is).
    void StartIndexing(std::function<void()> onProgress = {});
    // Scans the rest here and now.
    void IndexNow();
    // Stops the worker; the index stays as far as it got.
    void Cancel();
    // Whether a worker is building the index now.
    bool Indexing() const { return m_indexing.load(); }

    struct TProgress {
        std::uint64_t bytesScanned = 0;
        std::uint64_t bytesTotal = 0;
        std::uint64_t pages = 0; // ended so far
        std::uint64_t lines = 0;
        bool complete = false;
        bool changed = false; // the file changed under the scan
        std::uint64_t textEnd = 0; // where the text ends (its first NUL, or its limit), once complete
    };
    TProgress Progress() const;
    // Waits until the scan gets further or ends, at most `timeout`. With no
    // worker running, scans the next piece here instead: a caller waiting
    // for a page is never left waiting for a scan that nobody does.
    void WaitForScan(std::chrono::milliseconds timeout) const;
    // Waits for the whole index; the page and line counts are then exact.
    void WaitForIndex() const;
    std::uint64_t PageCount() const;
    std::uint64_t LineCount() const;
    // How often each byte shows and on which page first, counted by the
    // same scan as the index: complete once the index is.
    TByteInventory Inventory() const;

    enum class TLookup { Found, NotYet, Beyond };
    // Page N (from 1). Found: `page` is filled. Beyond: the text has fewer
    // pages, and `linesBefore` is the number of its lines. NotYet: the scan
    // has not reached the page's end, and `linesBefore` counts the lines
    // known so far to lie before it. Throws ESpoolChanged.
    TLookup FindPage(std::uint64_t N, TPageRecord& page, std::uint64_t& linesBefore) const;
    // Page N, found now, waiting for the scan when it has not got there.
    // False when the text has fewer pages.
    bool PageNow(std::uint64_t N, TPageRecord& page) const;
    // The page's rows, read when asked; recent pages are kept. The page is
    // the document's: it lives no longer than the document.
    std::shared_ptr<TSpoolPage> OpenPage(const TPageRecord& page) const;
    // Where the text's bytes lie in the source: from TextStart, up to the
    // first NUL before TextLimit.
    std::uint64_t TextStart() const { return m_textStart; }
    std::uint64_t TextLimit() const { return m_textLimit; }

    // The page that holds line `value` of the whole text (from 0), or the
    // byte at source offset `value`, waiting for the index to get there.
    // Safe on any thread while the index is complete or a worker builds it.
    // False when the text ends before it, or when `cancel` is set during the
    // wait. Throws ESpoolChanged.
    enum class TKey { Number, Line, Offset };
    bool PageHolding(TKey key, std::uint64_t value, TPageRecord& page, const std::atomic<bool>& cancel) const;

    // Whether a line of the text starts at `offset`.
    bool HasTextAt(std::uint64_t offset) const;
    // Line i of the whole text (from 0), as it stands in the file; waits for
    // the scan to get there. Throws EListError past the last line.
    std::string Line(std::uint64_t i) const;

    // Pieces of this size are read and scanned at a time.
    static constexpr std::size_t kPiece = 256 * 1024;

private:
    void OnPage(const TPageRecord& page);
    // Reads and scans the next piece, and counts it or hands it over to be
    // counted; false once the text has ended.
    bool ScanPiece();
    // The counts so far become what Inventory gives, at once or, when
    // `now` is false, if they were not given out a moment ago.
    void PublishInventory(bool now);
    void Run();
    // The page holding `value` (a page number, a line, a source offset),
    // found by scanning forward from the nearest record before it. Throws
    // ESpoolChanged when the index says it is there and the file does not.
    bool FindFromRecords(TKey key, std::uint64_t value, TPageRecord& page) const;

    std::unique_ptr<TByteSource> m_source;
    TStringList m_header;
    bool m_isList = false;
    TStringList m_lines;
    std::uint64_t m_textStart;
    std::uint64_t m_textLimit;

    // Scanner state, owned by whoever scans (the caller of ScanFirstPage,
    // then the worker).
    std::unique_ptr<TPageScanner> m_scanner;
    std::uint64_t m_scanPos;
    std::unique_ptr<char[]> m_ownPiece; // when the piece is counted here
    std::vector<std::uint64_t> m_ownEnds;
    struct {
        std::vector<std::uint64_t>* ends = nullptr; // of the pages ended in the piece being scanned
        std::uint64_t finalFormFeeds = 0;           // how many of them with a form feed
    } m_piece;
    std::uint64_t m_lastRecordEnd = 0;
    // The bytes are counted by whoever scans, or, while the worker scans,
    // on the counting thread; the counter is then that thread's.
    TInventoryCounter m_counter;
    bool m_countBytes = true;
    std::unique_ptr<TPieceCounting> m_counting;
    std::chrono::steady_clock::time_point m_published;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_progressed;
    // The scan stopped: apart from m_progressed, so that a wait for the
    // whole index is not woken after every piece.
    mutable std::condition_variable m_finished;
    std::vector<std::shared_ptr<const TPageRecord>> m_records; // by page number
    TProgress m_progress;
    TByteInventory m_inventory;
    std::uint64_t m_linesBeforeCurrent = 0; // of the page being scanned
    std::uint64_t m_currentPageStart = 0;   // of the page being scanned
    std::uint64_t m_textEnd = 0;            // once complete
    std::function<void()> m_onProgress;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_indexing{false};
    std::thread m_worker;

    mutable std::vector<std::shared_ptr<TSpoolPage>> m_recentPages;
};
