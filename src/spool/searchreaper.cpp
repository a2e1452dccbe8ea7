/*
 * Reap cancels a search and queues it; one background thread empties the queue in batches and
 * destroys the searches there.
 */
#include "searchreaper.h"

#include "spoolsearch.h"

TSearchReaper::~TSearchReaper()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void TSearchReaper::Reap(std::unique_ptr<TSpoolSearch> search)
{
    if (!search)
        return;
    search->RequestCancel();
    {
        const std::lock_guard lock(m_mutex);
        m_stopping.push_back(std::move(search));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_one();
}

void TSearchReaper::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_closing || !m_stopping.empty(); });
        // Closing ends the loop only once the queue is empty, so searches already handed over are
        // still destroyed.
        if (m_stopping.empty())
            return;
        std::vector<std::unique_ptr<TSpoolSearch>> batch;
        // Swapped out so that Reap can take the mutex while the batch is destroyed.
        batch.swap(m_stopping);
        lock.unlock();
        batch.clear(); // each search waits for its worker
        lock.lock();
    }
}
