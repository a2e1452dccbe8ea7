#pragma once

#include "byteinventory.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TPieceCounting;
struct TPieceSlot;

// The byte count of a text that the page scan reads piece by piece: each
// piece is counted on the scanning thread, or handed over to a counting
// thread while the scan goes on with the next; the figures so far are
// published now and then for any thread to read.
//
// Thread use: Next and Count are called by whoever scans, one thread at a
// time; Inventory from any thread.
class TInventoryCounting {
public:
    // Pieces of `pieceSize` bytes at most.
    explicit TInventoryCounting(std::size_t pieceSize);
    // Figures counted elsewhere, published as they are; nothing is counted here.
    explicit TInventoryCounting(const TByteInventory& counted);
    ~TInventoryCounting();
    TInventoryCounting(const TInventoryCounting&) = delete;
    TInventoryCounting& operator=(const TInventoryCounting&) = delete;

    // Before the first piece: the rule the pages break by.
    void SetRule(TPageRule rule) { m_counter.SetRule(rule); }
    // The pieces from now on are not counted; the figures stay as far as they got.
    void Skip() { m_counting = false; }
    // The bytes inside the control sequences of `set` are counted apart
    // too; told before the first piece.
    void CountSequences(TSequenceSet set) { m_counter.CountSequences(set); }
    [[nodiscard]] bool Counting() const { return m_counting; }
    // The pieces from now on are counted on a thread of their own (unless
    // they are not counted at all), until StopThread.
    void StartThread();
    // Waits until every piece handed over is counted, then stops the
    // thread; later pieces are counted on the scanning thread again.
    void StopThread();
    // Waits until every piece handed over is counted and published.
    void Drain();
    [[nodiscard]] bool OnThread() const { return m_thread != nullptr; }

    // Where the next piece is to be read, and where the scan notes the ends
    // of the pages it finds in it (empty). While the counting thread is
    // behind, waits for a buffer.
    struct TBuffer {
        char* bytes = nullptr;
        std::vector<std::uint64_t>* pageEnds = nullptr;
    };
    [[nodiscard]] TBuffer Next();
    // Counts the piece read into the buffer that Next gave, or hands it
    // over; `last`: the text ends with it. The buffer is not used again.
    void Count(const TInventoryCounter::TPiece& piece, bool last);
    // Publishes the figures counted on the scanning thread so far, if it
    // counted any piece.
    void Publish();

    // The figures as last published; `complete` is left for the caller,
    // who knows when the text has ended.
    [[nodiscard]] TByteInventory Inventory() const;

private:
    // The counts so far become what Inventory gives, at once or, when
    // `now` is false, if they were not published a moment ago.
    void PublishCounts(bool now);

    std::size_t m_pieceSize = 0;
    bool m_counting = true;
    bool m_countedHere = false;
    // Counted on the scanning thread, or by the counting thread, which then
    // owns the counter.
    TInventoryCounter m_counter;
    std::unique_ptr<TPieceCounting> m_thread;
    TPieceSlot* m_slot = nullptr; // the counting thread's buffer that Next gave
    std::unique_ptr<char[]> m_ownBytes;
    std::vector<std::uint64_t> m_ownPageEnds;
    std::chrono::steady_clock::time_point m_published;

    mutable std::mutex m_mutex;
    TByteInventory m_inventory;
};
