#pragma once

#include "searchrequest.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class TSpoolDocument;

// Looks for the request in `document`, here and now; `cancel` stops it. The
// document's index must be complete or being built: pages and rows of a
// match are taken from it.
TSearchResult SearchSpool(const TSpoolDocument& document, const TSearchRequest& request,
                          const std::atomic<bool>& cancel);

// One search of a spool on a worker thread. The document's bytes are read a
// piece at a time and never held whole.
class TSpoolSearch {
public:
    using TDone = std::function<void(const TSearchResult& result)>;

    // Starts the search at once, and the document's index when nobody builds
    // it. `onDone` is called on the worker, once, unless the search is
    // cancelled first.
    TSpoolSearch(std::shared_ptr<TSpoolDocument> document, TSearchRequest request, TDone onDone);
    ~TSpoolSearch();
    TSpoolSearch(const TSpoolSearch&) = delete;
    TSpoolSearch& operator=(const TSpoolSearch&) = delete;

    // Stops the worker and waits for it; `onDone` is not called afterwards.
    void Cancel();
    const std::shared_ptr<TSpoolDocument>& Document() const { return m_document; }

private:
    std::shared_ptr<TSpoolDocument> m_document;
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
};
