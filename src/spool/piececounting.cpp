#include "piececounting.h"

TPieceCounting::TPieceCounting(TInventoryCounter& counter, std::size_t pieceSize,
                               std::function<void(bool last)> publish)
    : m_counter(counter), m_publish(std::move(publish))
{
    for (std::size_t i = 0; i < kSlots; ++i) {
        auto slot = std::make_unique<TSlot>();
        slot->bytes = std::make_unique_for_overwrite<char[]>(pieceSize);
        m_free.push_back(slot.get());
        m_slots.push_back(std::move(slot));
    }
    m_thread = std::thread([this] { Run(); });
}

TPieceCounting::~TPieceCounting()
{
    Drain();
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

TPieceCounting::TSlot& TPieceCounting::Acquire()
{
    std::unique_lock lock(m_mutex);
    if (m_free.empty()) {
        // The count fell behind: it is told to go on with what it has.
        m_flush = true;
        ++m_sleepers;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_free.empty(); });
        --m_sleepers;
    }
    TSlot* slot = m_free.front();
    m_free.pop_front();
    return *slot;
}

void TPieceCounting::Submit(TSlot& slot)
{
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_queued.push_back(&slot);
        // Waking a thread costs more than counting a piece: the count is
        // woken for a batch of pieces, or for the last one.
        wake = m_countSleeps && (m_queued.size() >= kBatch || slot.last);
    }
    if (wake)
        m_changed.notify_all();
}

void TPieceCounting::Drain()
{
    std::unique_lock lock(m_mutex);
    m_flush = true;
    ++m_sleepers;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_queued.empty() && !m_busy; });
    --m_sleepers;
    m_flush = false;
}

void TPieceCounting::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_countSleeps = true;
        m_changed.wait(lock, [this] {
            return m_stop || m_queued.size() >= kBatch || (!m_queued.empty() && (m_flush || m_queued.back()->last));
        });
        m_countSleeps = false;
        if (m_queued.empty())
            return; // stopped, with nothing left to count
        // Everything handed over so far, one piece after the other.
        while (!m_queued.empty()) {
            TSlot* slot = m_queued.front();
            m_queued.pop_front();
            m_busy = true;
            lock.unlock();
            m_counter.Add(slot->piece);
            if (slot->last)
                m_counter.End();
            m_publish(slot->last);
            lock.lock();
            m_busy = false;
            m_free.push_back(slot);
            if (m_sleepers)
                m_changed.notify_all();
        }
    }
}
