/*
 * Runs a survey over a list of files through a TSurveyPool and reports its results as signals.
 * Workers post each result to this object's event queue, so Deliver and the progress counters stay
 * on its thread and need no lock. Cancel advances the generation that each job carries, and
 * Deliver drops results of an older one.
 */
#include "spoolsurvey.h"

#include "coveragecache.h"
#include "surveypool.h"

#include <QMetaObject>
#include <algorithm>

TSpoolSurvey::TSpoolSurvey(std::shared_ptr<const TCoverageCache> cache, QObject* parent)
    : QObject(parent), m_cache(std::move(cache))
{
    // Lets Counted carry its coverage through queued connections too.
    qRegisterMetaType<TCoverageRef>();
    // The job's index carries the survey's generation; results reach this
    // object's thread through its event queue.
    m_pool = std::make_unique<TSurveyPool>(m_cache.get(), [this](std::size_t generation, const std::string& path,
                                                                 TCoverageRef coverage) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, path = QByteArray::fromStdString(path), coverage = std::move(coverage)] {
                Deliver(static_cast<unsigned>(generation), path, coverage);
            },
            Qt::QueuedConnection);
    });
}

// The pool goes first: no worker posts to this object once it is gone.
TSpoolSurvey::~TSpoolSurvey() { m_pool.reset(); }

void TSpoolSurvey::SetReading(TCoverageReading reading)
{
    m_reading = reading;
    m_pool->SetReading(reading);
}

void TSpoolSurvey::Start(const std::vector<std::string>& paths, const std::string& first)
{
    Cancel();
    m_total = static_cast<int>(paths.size());
    const bool hasFirst = !first.empty() && std::find(paths.begin(), paths.end(), first) != paths.end();
    if (hasFirst)
        m_pool->Add(m_generation, first);
    for (const std::string& path : paths)
        if (!hasFirst || path != first)
            m_pool->Add(m_generation, path);
    emit Progressed(m_done, m_total);
    // With no jobs Deliver never runs, so the end is announced here.
    if (!m_total)
        emit Finished();
}

void TSpoolSurvey::Recount(const std::string& path)
{
    // After a finished survey this makes Running true again, and Finished comes a second time.
    ++m_total;
    m_pool->Add(m_generation, path);
    emit Progressed(m_done, m_total);
}

void TSpoolSurvey::Prefer(const std::string& path) { m_pool->Prefer(path); }

void TSpoolSurvey::Cancel()
{
    m_pool->Cancel();
    ++m_generation;
    m_done = 0;
    m_total = 0;
}

void TSpoolSurvey::Deliver(unsigned generation, const QByteArray& path, TCoverageRef coverage)
{
    // The pool's own check is not enough: a result may already wait in the event queue when Cancel
    // is called.
    if (generation != m_generation)
        return;
    ++m_done;
    emit Counted(path, coverage);
    emit Progressed(m_done, m_total);
    if (m_done == m_total) {
        if (m_cache)
            m_cache->Flush();
        emit Finished();
    }
}
