#pragma once

#include "searchreaper.h"
#include "spoolsearch.h"

#include <memory>
#include <optional>
#include <string>

#include <QObject>

class TSpoolDocument;

// The window's searches of the spool shown: one at a time, on a worker, so
// that the window never waits for one; a new search cancels the one under
// way without waiting for it. The last search is kept, so that F3 and
// Shift+F3 repeat it whatever started it: the find bar's text, or a
// character chosen elsewhere, which is a search for that one byte. Results
// come back on the window's thread.
class TSpoolFinder : public QObject {
    Q_OBJECT

public:
    explicit TSpoolFinder(QObject* parent = nullptr);
    ~TSpoolFinder() override;

    // Looks for `pattern` (spool bytes) in `document` from `from` and keeps
    // it as the last search. `fold` null: case counts; otherwise the display
    // code page's fold table. `wrap`: whether the search goes on from the
    // other end of the text; without it, a search that reaches the end (or
    // the start) finds nothing. Repeat keeps it.
    void StartSearch(std::shared_ptr<TSpoolDocument> document, std::string pattern, const TByteFold* fold,
                     TSearchDirection direction, TTextPos from, bool wrap = true);
    // Runs the last search again in `direction` from the current cell
    // `cell`: past the match found last while the cell is still on it.
    // False when nothing has been searched yet.
    bool Repeat(std::shared_ptr<TSpoolDocument> document, TSearchDirection direction, TTextPos cell);
    // Stops the search under way; nothing more is reported of it.
    void Cancel();

    bool Running() const { return static_cast<bool>(m_search); }
    bool HasSearch() const { return m_last.has_value(); }
    // The document of the search under way, or of the last result.
    const std::shared_ptr<TSpoolDocument>& Document() const { return m_document; }

signals:
    void Started();
    void Found(const TSearchHit& hit);
    void NotFound();
    // `changed`: the file changed since it was opened.
    void Failed(const QString& message, bool changed);

private:
    void Finish(const TSearchResult& result);

    struct TLast {
        std::string pattern;
        const TByteFold* fold = nullptr;
        bool wrap = true;
    };
    // Declared first, so that it is destroyed last: it waits for the
    // workers of the searches cancelled, which report to this object.
    TSearchReaper m_reaper;
    std::optional<TLast> m_last;
    // Where the last match found starts, in the document searched.
    std::optional<TTextPos> m_lastHit;
    std::shared_ptr<TSpoolDocument> m_document;
    std::unique_ptr<TSpoolSearch> m_search;
    // Tells a finished search's report from a cancelled one's.
    unsigned m_generation = 0;
};
