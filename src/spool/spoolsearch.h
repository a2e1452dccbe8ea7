#pragma once

#include "bytefold.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class TSpoolDocument;

enum class TSearchDirection { Forward, Backward };

// A place in a spool's text: a line of the whole text and a column, both from 0.
struct TTextPos {
    std::uint64_t line = 0;
    std::uint64_t col = 0;
};

// What to look for, and from where. A match lies inside one line and never
// takes in the form feed that ends a page, which is not shown.
struct TSearchRequest {
    std::string pattern;             // spool bytes; one with CR, LF or NUL matches nothing
    const TByteFold* fold = nullptr; // null: case counts
    TSearchDirection direction = TSearchDirection::Forward;
    // Forward: the first match that starts at `from` or after it; backward:
    // the last match that starts before it.
    TTextPos from;
    // Whether the search goes on from the other end of the text.
    bool wrap = true;
};

struct TSearchHit {
    std::uint64_t page = 0; // from 1
    std::uint64_t row = 0;  // in the page
    std::uint64_t col = 0;
    std::uint64_t line = 0; // of the whole text
    std::uint64_t length = 0;
    bool wrapped = false; // found past the end (or the start) of the text
};

struct TSearchResult {
    enum class TOutcome { Found, NotFound, Cancelled, Failed };
    TOutcome outcome = TOutcome::NotFound;
    TSearchHit hit;
    std::string error;    // what stopped a failed search
    bool changed = false; // it failed because the file changed since it was opened
};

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
