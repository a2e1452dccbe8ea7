/*
 * Runs a document search and turns its exceptions into outcomes of the result. The constructor
 * sees to the index before it starts the worker, since a match takes its pages and rows from it.
 * Cancel and the worker share one atomic flag, which is read again just before the callback.
 */
#include "spoolsearch.h"

#include "bytesource.h"
#include "spooldocument.h"

namespace {

using TOutcome = TSearchResult::TOutcome;

bool CanMatch(const std::string& pattern)
{
    // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
    return !pattern.empty() && pattern.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

} // namespace

TSearchResult SearchSpool(const TSpoolDocument& document, const TSearchRequest& request,
                          const std::atomic<bool>& cancel)
{
    TSearchResult result;
    if (!CanMatch(request.pattern))
        return result;
    try {
        const std::optional<TSearchHit> hit = document.Find(request, cancel);
        if (!hit)
            return result;
        result.outcome = TOutcome::Found;
        result.hit = *hit;
        return result;
    } catch (const TSearchCancelled&) {
        result.outcome = TOutcome::Cancelled;
    } catch (const ESpoolChanged& e) {
        result.outcome = TOutcome::Failed;
        result.changed = true;
        result.error = e.what();
    } catch (const std::exception& e) {
        result.outcome = TOutcome::Failed;
        result.error = e.what();
    }
    // Reached only after an exception: a failure once the flag is set counts as cancelled.
    if (result.outcome != TOutcome::Cancelled && cancel.load())
        result.outcome = TOutcome::Cancelled;
    return result;
}

TSpoolSearch::TSpoolSearch(std::shared_ptr<TSpoolDocument> document, TSearchRequest request, TDone onDone)
    : m_document(std::move(document))
{
    if (!m_document->Progress().complete && !m_document->Indexing())
        m_document->StartIndexing();
    m_worker = std::thread([this, request = std::move(request), onDone = std::move(onDone)] {
        const TSearchResult result = SearchSpool(*m_document, request, m_cancel);
        if (!m_cancel.load() && onDone)
            onDone(result);
    });
}

TSpoolSearch::~TSpoolSearch() { Cancel(); }

void TSpoolSearch::Cancel()
{
    // The flag goes first, or the join would wait for the whole search; joinable() lets the
    // destructor follow an earlier Cancel.
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
}
