/*
 * Counts the coverage of files on a set of worker threads. Add queues a job, Run takes it and has
 * Count answer it from the cache or by reading the file, and the callback gets the result on the
 * worker's thread. Cancelling empties the queue and advances the generation, which outdates the
 * jobs already running. One condition variable serves both the workers waiting for jobs and Wait.
 * SurveyNow wraps a pool in a blocking call, while RunOnAllCores shares out any indexed work with
 * threads of its own.
 */
#include "surveypool.h"

#include "coveragecache.h"
#include "coveragecount.h"

#include <algorithm>
#include <exception>
#include <limits>

#include <sched.h>

TSurveyPool::TSurveyPool(const TCoverageCache* cache, TCounted onCounted, unsigned workers, TCoverageReading reading)
    : m_cache(cache), m_reading(reading), m_onCounted(std::move(onCounted))
{
    const unsigned n = workers ? workers : DefaultWorkers();
    m_threads.reserve(n);
    for (unsigned i = 0; i < n; ++i)
        m_threads.emplace_back([this] { Run(); });
}

TSurveyPool::~TSurveyPool()
{
    {
        // Setting m_stop under the lock keeps a worker from missing it between testing its
        // condition and falling asleep. The new generation outdates running counts, which the
        // joins below still wait for.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
        ++m_generation;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

unsigned TSurveyPool::DefaultWorkers()
{
    // The cores this process may run on (taskset, a container's share), not all the machine has.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // The call can fail where the kernel's mask is larger than cpu_set_t; the fallback may itself
    // report 0 cores, hence at least 1.
    if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
        return static_cast<unsigned>(CPU_COUNT(&cpus));
    return std::max(1u, std::thread::hardware_concurrency());
}

void TSurveyPool::Add(std::size_t index, const std::string& path)
{
    {
        const std::lock_guard lock(m_mutex);
        // The job keeps the generation and reading of this moment, so a later SetReading does not
        // touch jobs already queued.
        m_queue.push_back({index, path, m_generation, m_reading});
    }
    m_changed.notify_one();
}

void TSurveyPool::SetReading(TCoverageReading reading)
{
    const std::lock_guard lock(m_mutex);
    m_reading = reading;
}

void TSurveyPool::Prefer(const std::string& path)
{
    const std::lock_guard lock(m_mutex);
    const auto at = std::find_if(m_queue.begin(), m_queue.end(), [&](const TJob& job) { return job.path == path; });
    // A path not found is already being counted, done or was never added; one at the front is next
    // anyway.
    if (at == m_queue.end() || at == m_queue.begin())
        return;
    const TJob job = *at;
    m_queue.erase(at);
    m_queue.push_front(job);
}

void TSurveyPool::Cancel()
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.clear();
        ++m_generation;
    }
    // The emptied queue may be what a thread in Wait was waiting for.
    m_changed.notify_all();
}

void TSurveyPool::Wait()
{
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough, as the last jobs may still be running. m_busy falls only after
    // the callback returns, so by then every result has been handed over.
    m_changed.wait(lock, [this] { return m_queue.empty() && m_busy == 0; });
}

TCoverageRef TSurveyPool::Count(const TJob& job) const
{
    const std::string& path = job.path;
    const unsigned generation = job.generation;
    const auto cancelled = [this, generation] { return m_generation.load() != generation; };
    // Taken before the count, for the lookup. Without an identity the cache is passed over and
    // CountCoverage still runs, so the job gets a result either way.
    std::optional<TFileIdentity> identity = IdentityOfPath(path);
    if (m_cache && identity) {
        if (TCoverageRef known = m_cache->Find(path, *identity, job.reading))
            return known;
    }
    TSpoolCoverage counted = CountCoverage(path, cancelled, job.reading);
    // A failure goes back to the caller but is not stored, so the next survey tries the file
    // again.
    if (!counted.Readable())
        return std::make_shared<const TSpoolCoverage>(std::move(counted));
    // Kept as the cache keeps it: a few hundred bytes, where the count took kilobytes.
    const auto record = std::make_shared<const std::string>(EncodeCoverage(counted, job.reading));
    TCoverageRef compact = CoverageInPlace(record, *record, job.reading);
    if (!compact) // no record holds it: kept as counted, and not remembered
        return std::make_shared<const TSpoolCoverage>(std::move(counted));
    // Only a count of the file as it still stands is remembered.
    if (m_cache && !cancelled() && IdentityOfPath(path) == compact->identity)
        m_cache->Store(path, compact, job.reading);
    return compact;
}

void TSurveyPool::Run()
{
    for (;;) {
        TJob job;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            // Raised under the same lock that removes the job, or Wait could see an empty queue
            // and no busy worker while this job is still to be counted.
            ++m_busy;
        }
        TCoverageRef coverage = Count(job);
        // A Cancel just after this test still lets the callback run, so a receiver that cancels
        // must be able to tell old results by their index.
        if (m_generation.load() == job.generation)
            m_onCounted(job.index, job.path, std::move(coverage));
        {
            const std::lock_guard lock(m_mutex);
            --m_busy;
        }
        m_changed.notify_all();
    }
}

void RunOnAllCores(std::size_t count, const std::function<void(std::size_t)>& work, unsigned workers)
{
    if (!count)
        return;
    std::mutex mutex;
    std::size_t next = 0;
    std::size_t failedAt = std::numeric_limits<std::size_t>::max();
    std::exception_ptr failure;
    const auto run = [&] {
        for (;;) {
            std::size_t i = 0;
            {
                const std::lock_guard lock(mutex);
                // After a failure no new item is handed out, but those already running finish.
                if (next >= count || failure)
                    return;
                i = next++;
            }
            try {
                work(i);
            } catch (...) {
                const std::lock_guard lock(mutex);
                // Of several failures the one with the lowest index is kept: if item 5 throws
                // first and then item 3, which was running beside it, the caller gets the
                // exception of item 3.
                if (i < failedAt) {
                    failedAt = i;
                    failure = std::current_exception();
                }
            }
        }
    };
    const std::size_t n = std::min<std::size_t>(workers ? workers : TSurveyPool::DefaultWorkers(), count);
    {
        std::vector<std::jthread> threads;
        // Starts at 1 because the calling thread does a share too. The threads are joined at the
        // end of the block, so failure can then be read without the lock.
        for (std::size_t t = 1; t < n; ++t)
            threads.emplace_back(run);
        run();
    }
    if (failure)
        std::rethrow_exception(failure);
}

std::vector<TCoverageRef> SurveyNow(const std::vector<std::string>& paths, const TCoverageCache* cache,
                                    unsigned workers, TCoverageReading reading)
{
    return SurveyNow(paths, {}, cache, workers, reading);
}

std::vector<TCoverageRef> SurveyNow(const std::vector<std::string>& paths,
                                    const std::vector<std::optional<TFileIdentity>>& identities,
                                    const TCoverageCache* cache, unsigned workers, TCoverageReading reading)
{
    std::vector<TCoverageRef> results(paths.size());
    if (paths.empty())
        return results;
    // What the cache knows is answered here, with no worker.
    std::vector<std::size_t> misses;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (cache) {
            const std::optional<TFileIdentity> identity =
                i < identities.size() && identities[i] ? identities[i] : IdentityOfPath(paths[i]);
            if (identity)
                results[i] = cache->Find(paths[i], *identity, reading);
        }
        if (!results[i])
            misses.push_back(i);
    }
    // The largest first: the last to end are small, and no core waits long
    // for the others at the end.
    const auto size = [&](std::size_t i) {
        // A file without a given identity counts as size 0 and goes last; the stable sort keeps
        // such files in the order of paths.
        return i < identities.size() && identities[i] ? identities[i]->size : 0;
    };
    std::stable_sort(misses.begin(), misses.end(), [&](std::size_t a, std::size_t b) { return size(a) > size(b); });
    std::mutex mutex;
    // When the cache answers everything, no thread is started.
    if (!misses.empty()) {
        const unsigned n = std::min<std::size_t>(workers ? workers : TSurveyPool::DefaultWorkers(), misses.size());
        TSurveyPool pool(
            cache,
            [&](std::size_t index, const std::string&, TCoverageRef coverage) {
                // The index is the position in paths, so the results keep that order whichever
                // count ends first.
                const std::lock_guard lock(mutex);
                results[index] = std::move(coverage);
            },
            n, reading);
        for (const std::size_t i : misses)
            pool.Add(i, paths[i]);
        // Needed before the pool goes: its destructor discards the jobs still queued, which would
        // leave null results.
        pool.Wait();
    }
    if (cache)
        cache->Flush();
    return results;
}
