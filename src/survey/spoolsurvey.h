#pragma once

#include "coveragecount.h"
#include "spoolcoverage.h"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

class TCoverageCache;
class TSurveyPool;

// The coverage of a list of spools (a folder's), counted in the background
// on all cores and remembered in the cache; for the window. Results come as
// signals on this object's thread, one per file, with the progress after
// each; a survey started again, cancelled or destroyed reports nothing more
// of the old one.
class TSpoolSurvey : public QObject {
    Q_OBJECT
public:
    // `cache` may be null: nothing is remembered.
    explicit TSpoolSurvey(std::shared_ptr<const TCoverageCache> cache, QObject* parent = nullptr);
    ~TSpoolSurvey() override;

    // The reading of the spools counted from now on (the default until
    // told); the cache keeps each reading's counts apart.
    void SetReading(TCoverageReading reading);
    [[nodiscard]] TCoverageReading Reading() const { return m_reading; }
    // Counts `paths` (bytes), `first` before the others when it is one of
    // them; the survey before is dropped.
    void Start(const std::vector<std::string>& paths, const std::string& first = {});
    // Counts `path` again (its identity changed, or it appeared): one more
    // result, and the progress grows by one.
    void Recount(const std::string& path);
    // `path`, when still waiting, is counted next (the spool just shown).
    void Prefer(const std::string& path);
    void Cancel();
    bool Running() const { return m_done < m_total; }
    int Done() const { return m_done; }
    int Total() const { return m_total; }

signals:
    // The coverage of `path` (its bytes), readable or with its reason.
    void Counted(const QByteArray& path, TCoverageRef coverage);
    // After each result: `done` of `total` files known.
    void Progressed(int done, int total);
    // Every file of the survey is known.
    void Finished();

private:
    void Deliver(unsigned generation, const QByteArray& path, TCoverageRef coverage);

    std::shared_ptr<const TCoverageCache> m_cache;
    std::unique_ptr<TSurveyPool> m_pool;
    unsigned m_generation = 0;
    TCoverageReading m_reading;
    int m_done = 0;
    int m_total = 0;
};
