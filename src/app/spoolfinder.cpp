/*
 * Runs text searches on a worker and reports their results by signal on the finder's own thread.
 * Starting a search first cancels the one under way, handing it to a reaper so that the caller
 * need not wait. Each search carries a generation number, and a report whose number is out of date
 * is discarded. The last pattern and the last match are kept so that a search can be repeated from
 * where it stood.
 */
#include "spoolfinder.h"

#include "errorbox.h"
#include "spooldocument.h"

#include <QMetaObject>
#include <QPointer>

TSpoolFinder::TSpoolFinder(QObject* parent) : QObject(parent) {}

TSpoolFinder::~TSpoolFinder() { Cancel(); }

void TSpoolFinder::StartSearch(std::shared_ptr<TSpoolDocument> document, std::string pattern, const TByteFold* fold,
                               TSearchDirection direction, TTextPos from, bool wrap)
{
    Cancel();
    // A match is a line and column of one document and says nothing about another.
    if (document != m_document)
        m_lastHit.reset();
    m_document = document;
    // Copied before the pattern is moved into the request, and kept even without a document, so
    // Repeat works later. The fold table is held by pointer only and must outlive its use here.
    m_last = TLast{pattern, fold, wrap};
    if (!document)
        return;
    TSearchRequest request;
    request.pattern = std::move(pattern);
    request.fold = fold;
    request.direction = direction;
    request.from = from;
    request.wrap = wrap;
    // The first search gets 2, as Cancel has already counted 1. If it is cancelled while its
    // report is queued, the counter stands at 3 and the report is ignored.
    const unsigned generation = ++m_generation;
    QPointer<TSpoolFinder> self(this);
    m_search = std::make_unique<TSpoolSearch>(std::move(document), std::move(request),
                                              [self, generation](const TSearchResult& result) {
                                                  // On the worker: the report goes to the window's thread.
                                                  QMetaObject::invokeMethod(
                                                      self,
                                                      [self, generation, result] {
                                                          if (self && self->m_generation == generation)
                                                              Guarded([&] { self->Finish(result); });
                                                      },
                                                      Qt::QueuedConnection);
                                              });
    emit Started();
}

bool TSpoolFinder::Repeat(std::shared_ptr<TSpoolDocument> document, TSearchDirection direction, TTextPos cell)
{
    if (!m_last)
        return false;
    TTextPos from = cell;
    // Still on the match found last: the next one starts after its first byte.
    if (document == m_document && m_lastHit && m_lastHit->line == cell.line && m_lastHit->col == cell.col &&
        direction == TSearchDirection::Forward)
        ++from.col;
    const TLast last = *m_last;
    StartSearch(std::move(document), last.pattern, last.fold, direction, from, last.wrap);
    return true;
}

void TSpoolFinder::Cancel()
{
    // Makes reports already queued out of date, which stopping the worker alone could not do.
    ++m_generation;
    // The worker notices between two pieces of text: it is waited for
    // elsewhere, and its answer is never used.
    m_reaper.Reap(std::move(m_search));
}

void TSpoolFinder::Finish(const TSearchResult& result)
{
    // The worker is ending: it is waited for elsewhere too.
    m_reaper.Reap(std::move(m_search));
    using TOutcome = TSearchResult::TOutcome;
    switch (result.outcome) {
    case TOutcome::Found:
        // Stored before the signal, so that a slot calling Repeat already starts past this match.
        m_lastHit = TTextPos{result.hit.line, result.hit.col};
        emit Found(result.hit);
        break;
    case TOutcome::NotFound:
        emit NotFound();
        break;
    case TOutcome::Failed:
        emit Failed(QString::fromStdString(result.error), result.changed);
        break;
    case TOutcome::Cancelled:
        break;
    }
}
