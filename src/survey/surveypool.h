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

    // `workers` 0: DefaultWorkers. `cache` may be null (nothing remembered).
    // The spools are read under `reading` (SetReading changes it), and
    // found in and remembered by the cache under it.
    TSurveyPool(const TCoverageCache* cache, TCounted onCounted, unsigned workers = 0,
                TCoverageReading reading = {});
    // Cancels and waits.
    ~TSurveyPool();
    TSurveyPool(const TSurveyPool&) = delete;
    TSurveyPool& operator=(const TSurveyPool&) = delete;

    // Queues `path` to be counted under the reading of now (found in the
    // cache when its identity is there); `index` comes back with its result.
    void Add(std::size_t index, const std::string& path);
    // The reading of the files added from now on; those queued keep theirs.
    void SetReading(TCoverageReading reading);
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
        TCoverageReading reading;
    };
    void Run();
    TCoverageRef Count(const TJob& job) const;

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

// Runs `work(i)` for every i below `count` on `workers` threads (0:
// DefaultWorkers), in no set order, and returns when all are done. Once
// one throws, no further i is started; the exception of the smallest i
// that threw is then thrown here (every smaller i has run by then).
void RunOnAllCores(std::size_t count, const std::function<void(std::size_t)>& work, unsigned workers = 0);

// Counts `paths` on all cores under `reading`, with `cache` (may be null);
// the results in the order of `paths`.
std::vector<TCoverageRef> SurveyNow(const std::vector<std::string>& paths, const TCoverageCache* cache,
                                    unsigned workers = 0, TCoverageReading reading = {});
// The same, with the identity of each spool where a stat of now already
// gave it (the folder's listing): those the cache knows are answered with no
// worker and no further call to the system.
std::vector<TCoverageRef> SurveyNow(const std::vector<std::string>& paths,
                                    const std::vector<std::optional<TFileIdentity>>& identities,
                                    const TCoverageCache* cache, unsigned workers = 0, TCoverageReading reading = {});
