#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TSpoolSearch;

// Ends cancelled searches away from the thread that cancels them. A search
// handed over is told to stop at once; its worker, which notices only
// between two pieces of text, is waited for on the reaper's own thread, so
// that the window never waits for a search. Destroying the reaper waits for
// the searches still stopping.
class TSearchReaper {
public:
    TSearchReaper() = default;
    ~TSearchReaper();
    TSearchReaper(const TSearchReaper&) = delete;
    TSearchReaper& operator=(const TSearchReaper&) = delete;

    // Cancels `search` without waiting for it; nothing more is reported of it.
    void Reap(std::unique_ptr<TSpoolSearch> search);

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::unique_ptr<TSpoolSearch>> m_stopping;
    bool m_closing = false;
    std::thread m_thread; // started with the first search handed over
};
