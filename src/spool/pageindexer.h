#pragma once

#include "byteinventory.h"
#include "inventorycounting.h"
#include "pagerecord.h"
#include "pagescanner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TByteSource;

// The page index of a spool text: where each page starts and how many lines
// precede it, built by one scan of the bytes [textStart, textLimit) of a
// byte source, up to their first NUL. Page 1 is found by scanning only as
// far as its end (ScanFirstPage), the rest by a worker thread (Start). The
// same scan counts the text's bytes (Inventory). A record is kept of every
// page that ends 64 KiB or more past the previous record, so the index
// stays a small fraction of the text however short the pages; any other
// page is found by scanning at most that far from the record before it.
//
// An index may also be given complete, a record for every page: then it is
// never scanned, and its offsets are whatever the records count.
//
// Thread use: the worker only reads the source and fills the index; every
// other member is called from one thread (the owner's), except where said.
// The progress callback runs on the worker.
class TPageIndexer {
public:
    // Pieces of this size are read and scanned at a time.
    static constexpr std::size_t kPiece = 256 * 1024;

    struct TProgress {
        std::uint64_t bytesScanned = 0;
        std::uint64_t bytesTotal = 0;
        std::uint64_t pages = 0; // ended so far
        std::uint64_t lines = 0;
        bool complete = false;
        // The file changed under the scan: the scan stopped there, and its
        // figures are of no file (complete says only that it ended).
        bool changed = false;
        std::uint64_t textEnd = 0; // where the text ends (its first NUL, or its limit), once complete
        // While the text is one page: the lines that would break it under
        // the other page rules (page 1's, as far as the scan has got).
        TPageScanner::TOtherBreaks otherBreaks;
    };
    // What a page is looked up by: its number (from 1), a line of the whole
    // text (from 0), or an offset in the source.
    enum class TKey { Number, Line, Offset };
    enum class TLookup { Found, NotYet, Beyond };
    struct TPageLookup {
        TLookup outcome = TLookup::NotYet;
        TPageRecord page; // when Found
        // Found: the lines before the page. Beyond: the lines of the text.
        // NotYet: the lines known so far to lie before the page.
        std::uint64_t linesBefore = 0;
    };
    // A complete index: a record of every page, in order.
    struct TComplete {
        std::vector<TPageRecord> pages;
        std::uint64_t lines = 0;
        std::uint64_t textEnd = 0;
        TByteInventory inventory;
    };

    // The index of the text in [textStart, textLimit) of `source`, which
    // must outlive it, its pages broken by `rule`; nothing is scanned yet.
    TPageIndexer(const TByteSource& source, std::uint64_t textStart, std::uint64_t textLimit, TPageRule rule = {});
    // An index given complete, made by `rule`; its text lies in no bytes of
    // `source` (TextStart and TextLimit are 0).
    TPageIndexer(const TByteSource& source, TComplete index, TPageRule rule = {});
    // Stops the worker.
    ~TPageIndexer();
    TPageIndexer(const TPageIndexer&) = delete;
    TPageIndexer& operator=(const TPageIndexer&) = delete;

    [[nodiscard]] std::uint64_t TextStart() const { return m_textStart; }
    [[nodiscard]] std::uint64_t TextLimit() const { return m_textLimit; }
    [[nodiscard]] TPageRule Rule() const { return m_rule; }

    // Scans until page 1 has ended (or the text has).
    void ScanFirstPage();
    // The rest of the scan counts no bytes: for a caller that needs the
    // pages only. The inventory then stays as far as it got.
    void SkipInventory();
    // The inventory counts the bytes inside control sequences apart, and a
    // NUL inside one is a byte of the text, which ends at its first NUL
    // outside them; told before the scan starts.
    void CountSequences(TSequenceSet set)
    {
        m_counting.CountSequences(set);
        m_scanner.SetSequences(set);
        m_sequences = set;
    }
    [[nodiscard]] TSequenceSet Sequences() const { return m_sequences; }
    // Every NUL before this offset is a byte of the text: the end of the
    // text, once the scan has found it, and how far it has got till then.
    // Any thread.
    [[nodiscard]] std::uint64_t TextThrough() const;
    // Scans the rest on a worker thread; `onProgress` is called from it now
    // and then and once more when the index is complete (at once, on the
    // caller's thread, when it already is).
    void Start(std::function<void()> onProgress);
    // Scans the rest here and now.
    void IndexNow() { ScanRest(); }
    // Stops the worker; the index stays as far as it got.
    void Cancel();
    // Whether a worker is building the index now. Any thread.
    [[nodiscard]] bool Indexing() const { return m_indexing.load(); }

    // Any thread.
    [[nodiscard]] TProgress Progress() const;
    // Waits until the scan gets further or ends, at most `timeout`. With no
    // worker running, scans the next piece here instead: a caller waiting
    // for a page is never left waiting for a scan that nobody does.
    void WaitForScan(std::chrono::milliseconds timeout) const;
    // Waits for the whole index and for the worker to have made its last
    // report; the page and line counts are then exact.
    void WaitForIndex() const;
    // How often each byte shows and on which page first, counted by the
    // same scan as the index: complete once the index is. Any thread.
    [[nodiscard]] TByteInventory Inventory() const;

    // Page N (from 1), as far as the scan has got. Throws ESpoolChanged.
    [[nodiscard]] TPageLookup FindPage(std::uint64_t N) const;
    // Page N, found now, waiting for the scan when it has not got there;
    // none when the text has fewer pages.
    [[nodiscard]] std::optional<TPageRecord> PageNow(std::uint64_t N) const;
    // The page that holds line `line` of the whole text (from 0), waiting
    // for the scan to get there; none past the last line. Throws ESpoolChanged.
    [[nodiscard]] std::optional<TPageRecord> PageOfLine(std::uint64_t line) const;
    // The page that `value` (by `key`) lies on, waiting for the index to get
    // there. Safe on any thread while the index is complete or a worker
    // builds it. None when the text ends before it, or when `cancel` is set
    // or the worker stops during the wait. Throws ESpoolChanged.
    [[nodiscard]] std::optional<TPageRecord> PageHolding(TKey key, std::uint64_t value,
                                                         const std::atomic<bool>& cancel) const;

private:
    void OnPage(const TPageRecord& page) const;
    // Reads and scans the next piece, and counts it or hands it over to be
    // counted; false once the text has ended.
    bool ScanPiece() const;
    // Scans to the end of the text here.
    void ScanRest() const;
    // The worker's loop.
    void Run();
    // Waits a moment for the worker to scan further or, when no worker
    // runs, scans the rest here.
    void ScanFurther() const;
    // The page holding `value`, found by scanning forward from the nearest
    // record before it. Throws ESpoolChanged when the index says it is
    // there and the file does not.
    std::optional<TPageRecord> FindFromRecords(TKey key, std::uint64_t value) const;

    const TByteSource& m_source;
    const std::uint64_t m_textStart;
    const std::uint64_t m_textLimit;
    const TPageRule m_rule;
    TSequenceSet m_sequences = TSequenceSet::None;

    // The scan's own state, used by whoever scans: the caller of
    // ScanFirstPage, then the worker, or a lookup that finds no worker to
    // wait for and scans the next piece itself (hence mutable).
    mutable TPageScanner m_scanner;
    mutable std::uint64_t m_scanPos = 0;
    mutable std::vector<std::uint64_t>* m_pieceEnds = nullptr; // of the pages ended in the piece being scanned
    mutable std::uint64_t m_lastRecordEnd = 0;
    mutable TInventoryCounting m_counting;

    // The index so far, under m_mutex: written by whoever scans, read by
    // any thread.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_progressed;
    // The scan stopped: apart from m_progressed, so that a wait for the
    // whole index is not woken after every piece.
    mutable std::condition_variable m_finished;
    mutable std::vector<std::shared_ptr<const TPageRecord>> m_records; // by page number
    mutable TProgress m_progress;
    mutable std::uint64_t m_linesBeforeCurrent = 0; // of the page being scanned
    mutable std::uint64_t m_currentPageStart = 0;   // of the page being scanned
    mutable std::uint64_t m_textThrough = 0;
    std::function<void()> m_onProgress;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_indexing{false};
    std::thread m_worker;
};
