/*
 * Takes a scan's pieces one at a time, counts them on the calling thread or through a counting
 * thread's slots, and publishes copies of the totals. Each Next is paired with one Count, which
 * submits the slot that Next remembered. The counter belongs to whichever thread is counting, so
 * readers get only the published copy, under the mutex.
 */
#include "inventorycounting.h"

#include "piececounting.h"

TInventoryCounting::TInventoryCounting(std::size_t pieceSize) : m_pieceSize(pieceSize) {}

TInventoryCounting::TInventoryCounting(const TByteInventory& counted) : m_inventory(counted) {}

// What was handed over is counted before the counting thread goes.
TInventoryCounting::~TInventoryCounting() = default;

void TInventoryCounting::StartThread()
{
    if (m_thread || !m_counting)
        return;
    m_thread = std::make_unique<TPieceCounting>(m_counter, m_pieceSize, [this](bool last) { PublishCounts(last); });
}

void TInventoryCounting::StopThread() { m_thread.reset(); }

void TInventoryCounting::Drain()
{
    if (m_thread)
        m_thread->Drain();
}

TInventoryCounting::TBuffer TInventoryCounting::Next()
{
    if (m_thread) {
        m_slot = &m_thread->Acquire();
        m_slot->pageEnds.clear();
        return {m_slot->bytes.get(), &m_slot->pageEnds};
    }
    if (!m_ownBytes)
        m_ownBytes = std::make_unique_for_overwrite<char[]>(m_pieceSize);
    m_ownPageEnds.clear();
    return {m_ownBytes.get(), &m_ownPageEnds};
}

void TInventoryCounting::Count(const TInventoryCounter::TPiece& piece, bool last)
{
    if (m_slot) {
        m_slot->piece = piece;
        m_slot->last = last;
        m_thread->Submit(*m_slot);
        m_slot = nullptr;
        return;
    }
    if (m_counting) {
        m_countedHere = true;
        m_counter.Add(piece);
        if (last)
            m_counter.End();
        PublishCounts(last);
    }
    if (last)
        m_ownBytes.reset(); // no piece follows the last
}

// Without m_countedHere, figures given to the constructor would be overwritten by those of a
// counter that was never fed.
void TInventoryCounting::Publish()
{
    // The counter is the counting thread's while it runs: it publishes.
    if (m_countedHere && m_counting && !m_thread)
        PublishCounts(true);
}

void TInventoryCounting::PublishCounts(bool now)
{
    // Adding up the counters takes a while: not after every piece.
    const auto time = std::chrono::steady_clock::now();
    // A piece done 30 ms after the last publication publishes nothing, one done after 60 ms does.
    if (!now && time - m_published < std::chrono::milliseconds(50))
        return;
    m_published = time;
    TByteInventory inventory;
    m_counter.CopyTo(inventory);
    // Taken only for the assignment, so readers do not wait while the counters are added up.
    const std::lock_guard lock(m_mutex);
    m_inventory = inventory;
}

TByteInventory TInventoryCounting::Inventory() const
{
    const std::lock_guard lock(m_mutex);
    return m_inventory;
}
