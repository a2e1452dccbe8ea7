#pragma once

#include "byteinventory.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One of the piece buffers that go round: read into by the scan, counted
// by the counting thread.
struct TPieceSlot {
    std::unique_ptr<char[]> bytes;
    TInventoryCounter::TPiece piece;
    std::vector<std::uint64_t> pageEnds;
    bool last = false; // the text ends with this piece
};

// Counts the pieces the page scan reads on a thread of its own, in the
// order they were read: the scan reads and splits a piece, hands it over
// and goes on with the next while this thread counts it, still in the
// cache. A few piece buffers go round between the two.
class TPieceCounting {
public:
    using TSlot = TPieceSlot;

    // `counter` is this object's to use until Drain returns or it is
    // destroyed; `publish` runs on the counting thread after a piece.
    TPieceCounting(TInventoryCounter& counter, std::size_t pieceSize, std::function<void(bool last)> publish);
    // Counts what was handed over, then stops.
    ~TPieceCounting();
    TPieceCounting(const TPieceCounting&) = delete;
    TPieceCounting& operator=(const TPieceCounting&) = delete;

    // A buffer for the next piece; waits while every buffer is being counted.
    TSlot& Acquire();
    // Hands a piece that was read into `slot` over to be counted.
    void Submit(TSlot& slot);
    // Waits until every piece handed over is counted.
    void Drain();

private:
    // Pieces handed over at once, and buffers in all: a batch being read
    // while the one before is counted.
    static constexpr std::size_t kBatch = 2;
    static constexpr std::size_t kSlots = 2 * kBatch;
    void Run();

    TInventoryCounter& m_counter;
    std::function<void(bool last)> m_publish;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<TSlot>> m_slots;
    std::deque<TSlot*> m_free;
    std::deque<TSlot*> m_queued;
    bool m_busy = false;       // a piece is being counted
    bool m_countSleeps = false; // the counting thread waits for pieces
    bool m_flush = false;      // count whatever is there, batch or not
    int m_sleepers = 0;        // threads waiting for the count
    bool m_stop = false;
    std::thread m_thread;
};
