#pragma once

#include "coveragecount.h"
#include "spoolcoverage.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TCoverageCache;

// Counts spools on a pool of worker threads, one file per worker at a time,
// using and filling a cache. Plain C++: the command line waits for it, the
// window's TSpoolSurvey wraps it in signals.
//
// Thread use: Add, Prefer, Cancel and Wait from one thread; `onCounted` runs
// on the workers, once per file added (unless cancelled), in any order.
class TSurveyPool {
public:
    using TCounted = std::function<void(std::size_t index, const std::string& path, TCoverageRef coverage)>;

    // `workers` 0: DefaultWorkers. `cache` may be null (nothing remembered);
    // it is used for the default `reading` only: a spool read otherwise is
    // always counted afresh, and never remembered.
    TSurveyPool(const TCoverageCache* cache, TCounted onCounted, unsigned workers = 0,
                TCoverageReading reading = {});
    // Cancels and waits.
    ~TSurveyPool();
    TSurveyPool(const TSurveyPool&) = delete;
    TSurveyPool& operator=(const TSurveyPool&) = delete;

    // Queues `path` to be counted (found in the cache when its identity is
    // there); `index` comes back with its result.
    void Add(std::size_t index, const std::string& path);
    // Moves `path`, when still queued, to the front of the queue.
    void Prefer(const std::string& path);
    // Drops what is queued; files being counted are given up and not reported.
    void Cancel();
    // Returns once every file added has been reported (or cancelled).
    void Wait();

    // One per core this process may run on.
    static unsigned DefaultWorkers();

private:
    struct TJob {
        std::size_t index = 0;
        std::string path;
        unsigned generation = 0;
    };
    void Run();
    TCoverageRef Count(const std::string& path, unsigned generation) const;

    const TCoverageCache* m_cache;
    TCoverageReading m_reading;
    TCounted m_onCounted;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TJob> m_queue;
    std::size_t m_busy = 0;
    bool m_stop = false;
    // Bumped by Cancel: jobs of an older generation are given up.
    std::atomic<unsigned> m_generation{0};
    std::vector<std::thread> m_threads;
};

// Counts `paths` on all cores, with `cache` (may be null; for the default
// `reading` only); the results in the order of `paths`.
std::vector<TCoverageRef> SurveyNow(const std::vector<std::string>& paths, const TCoverageCache* cache,
                                    unsigned workers = 0, TCoverageReading reading = {});
// The same, with the identity of each spool where a stat of now already
// gave it (the folder's listing): those the cache knows are answered with no
// worker and no further call to the system.
std::vector<TCoverageRef> SurveyNow(const std::vector<std::string>& paths,
                                    const std::vector<std::optional<TFileIdentity>>& identities,
                                    const TCoverageCache* cache, unsigned workers = 0, TCoverageReading reading = {});
