/*
 * Turns requests for a page, by arrow, number or line, into PageReached signals while the
 * document's index may still be growing. A request goes through Request to Try, which carries it
 * out, refuses it, drops it or parks it in m_waiting; the index worker's reports, brought over by
 * the relay, try the parked one again. One request waits at a time, the newest. Whoever shows the
 * page has to call Shown while PageReached is being emitted, because Carry sets the move and
 * checks the outcome around that signal.
 */
#include "pagecursor.h"

#include "bytesource.h"
#include "pagelookup.h"
#include "spooldocument.h"

#include <QLocale>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <utility>

// Carries the index worker's reports to the cursor's thread. The worker
// may report after the cursor is gone: the cursor cuts the relay first.
class TPageCursor::TRelay {
public:
    explicit TRelay(TPageCursor* cursor) : m_cursor(cursor) {}

    void Cut()
    {
        const std::lock_guard lock(m_mutex);
        m_cursor = nullptr;
    }

    // From the worker: a report of `document`, for the cursor's thread.
    void Report(const std::weak_ptr<TSpoolDocument>& document)
    {
        // Held while the call is posted, so Cut, and with it the cursor's destruction, cannot come
        // in between. A call still queued when the cursor dies is dropped by Qt.
        const std::lock_guard lock(m_mutex);
        if (!m_cursor)
            return;
        TPageCursor* cursor = m_cursor;
        QMetaObject::invokeMethod(
            cursor, [cursor, document] { cursor->IndexReported(document); }, Qt::QueuedConnection);
    }

private:
    std::mutex m_mutex;
    TPageCursor* m_cursor;
};

TPageCursor::TPageCursor(QObject* parent) : QObject(parent), m_relay(std::make_shared<TRelay>(this)) {}

TPageCursor::~TPageCursor() { m_relay->Cut(); }

void TPageCursor::Open(std::shared_ptr<TSpoolDocument> document)
{
    m_waiting.reset();
    // The first page shown of a document is reached by no arrow, even when
    // the document replaces one while an arrow's page is being shown.
    m_moving = TMove::Jump;
    m_changeReported = false;
    m_document = std::move(document);
    if (!m_document)
        return;
    // The worker holds the relay, and the document only weakly: the document
    // holds the callback.
    const std::weak_ptr<TSpoolDocument> reported = m_document;
    m_document->StartIndexing([relay = m_relay, reported] { relay->Report(reported); });
}

void TPageCursor::Forward()
{
    // The step is not checked against the last page: it is carried even when no such page exists.
    // INT_MAX only guards the addition.
    if (m_document && m_pageIndex < INT_MAX)
        Request({m_pageIndex + 1, TMove::Forward, false, {}});
}

void TPageCursor::Back()
{
    if (m_document && m_pageIndex > INT_MIN)
        Request({m_pageIndex - 1, TMove::Back, false, {}});
}

void TPageCursor::GoTo(int N, std::function<void()> then)
{
    if (m_document && m_pageShown)
        Request({N, TMove::Jump, true, std::move(then)});
}

void TPageCursor::GoToLast()
{
    if (m_document && m_pageShown)
        Request({kLastPage, TMove::Jump, true, {}});
}

void TPageCursor::Return(int N)
{
    // Raised to 1 and marked nearest, so no number is refused: 12 on a text of 9 pages ends at 9.
    if (m_document && m_pageShown)
        Request({std::max(N, 1), TMove::Jump, false, {}, true});
}

void TPageCursor::ReturnToLine(std::uint64_t line, std::function<void()> then)
{
    if (!m_document || !m_pageShown)
        return;
    TRequest request{1, TMove::Jump, false, std::move(then), true};
    request.line = line;
    Request(std::move(request));
}

void TPageCursor::Request(TRequest request)
{
    m_waiting.reset();
    Try(std::move(request));
}

void TPageCursor::Try(TRequest request)
{
    if (request.line != kNoLine) {
        // Looked up without waiting: a set flag stops the lookup's wait.
        static const std::atomic<bool> kNoWait{true};
        std::optional<TPageRecord> page;
        try {
            page = m_document->PageHolding(TSpoolDocument::TKey::Line, request.line, kNoWait);
        } catch (const ESpoolChanged&) {
            Carry(1, request);
            return;
        }
        // No page may only mean that the index has not got that far; once it is complete, a line
        // beyond the text becomes the last page.
        if (!page && !m_document->Progress().complete) {
            m_waiting = std::move(request);
            return;
        }
        request.line = kNoLine;
        request.page = page ? static_cast<int>(std::min<std::uint64_t>(page->number, INT_MAX)) : kLastPage;
    }
    int N = request.page;
    if (request.move == TMove::Jump && N == kLastPage) {
        N = KnownPageCount();
        // Zero while the index grows, so the request waits; with the index complete it is dropped
        // and `then` does not run.
        if (N == 0) {
            if (!m_document->Progress().complete)
                m_waiting = std::move(request);
            return;
        }
    }
    std::optional<TPageView> found;
    try {
        found = LookUpPage(*m_document, static_cast<std::uint64_t>(std::max(N, 1)));
    } catch (const ESpoolChanged&) {
        Carry(N, request);
        return;
    }
    // No answer yet, as opposed to an answer without a page, which means that the page does not
    // exist.
    if (!found) {
        m_waiting = std::move(request);
        return;
    }
    if (request.nearest && !found->page) {
        request.page = kLastPage;
        // Cleared so that the second call cannot come back here.
        request.nearest = false;
        Try(std::move(request));
        return;
    }
    // The lookup was given at least 1, so a request for page 0 finds page 1; N itself has to be
    // tested too.
    if (request.refuseBeyond && (!found->page || N < 1)) {
        const QLocale italian(QLocale::Italian);
        const auto pages = static_cast<qulonglong>(m_document->Progress().pages);
        emit RequestFailed(QStringLiteral("La pagina %1 non esiste: lo spool ha %2 pagine")
                               .arg(italian.toString(N), italian.toString(pages)));
        return;
    }
    // The page is already up, so `then` runs without a new PageReached, and m_move stays as it
    // was.
    if (request.move == TMove::Jump && m_pageShown && m_pageIndex == N) {
        if (request.then)
            request.then();
        return;
    }
    Carry(N, request);
}

void TPageCursor::Carry(int N, const TRequest& request)
{
    // Shown copies m_moving during the signal; it is put back afterwards so that a page shown
    // outside this request is not taken for its move.
    const TMove before = std::exchange(m_moving, request.move);
    const unsigned shownBefore = m_shownCount;
    const auto document = m_document;
    emit PageReached(N);
    m_moving = before;
    // A view that failed to show the page, or a document replaced meanwhile,
    // leaves nothing for `then` to do.
    if (request.then && m_shownCount != shownBefore && m_document == document)
        request.then();
}

void TPageCursor::Shown(int pageIndex, bool isLastPage, bool pageShown)
{
    m_pageIndex = pageIndex;
    m_isLastPage = isLastPage;
    m_pageShown = pageShown;
    m_move = m_moving;
    ++m_shownCount;
    emit PageChanged();
}

void TPageCursor::IndexReported(const std::weak_ptr<TSpoolDocument>& document)
{
    // A replaced document's reports are late: nobody asks it for pages.
    if (!m_document || document.lock() != m_document)
        return;
    try {
        emit IndexProgressed();
        if (!m_changeReported && m_document->Progress().changed) {
            m_changeReported = true;
            emit FileChanged();
            return;
        }
        // Emptied before the try, because Try may park the request again.
        if (m_waiting)
            Try(*std::exchange(m_waiting, std::nullopt));
    } catch (const std::exception& e) {
        // Nothing may cross the event loop that delivered the report.
        emit RequestFailed(QString::fromUtf8(e.what()));
    }
}

bool TPageCursor::CanGoBack() const
{
    // After a jump, going back needs a page that is shown; after an arrow it does not, so a step
    // onto a page that could not be shown can be undone.
    switch (m_move) {
    case TMove::None: return false;
    case TMove::Jump: return m_pageShown && m_pageIndex > 1;
    case TMove::Forward:
    case TMove::Back: return m_pageIndex > 1;
    }
    return false;
}

bool TPageCursor::CanGoForward() const
{
    switch (m_move) {
    case TMove::None: return false;
    case TMove::Jump: return m_pageShown && !m_isLastPage;
    case TMove::Forward: return !m_isLastPage;
    // The page just left lies ahead, so forward stays open whatever Shown was told.
    case TMove::Back: return true;
    }
    return false;
}

int TPageCursor::KnownPageCount() const
{
    if (!m_document)
        return 0;
    const TSpoolDocument::TProgress progress = m_document->Progress();
    // A scan that the file's change stopped counted no file's pages.
    if (!progress.complete || progress.changed)
        return 0;
    return static_cast<int>(std::min<std::uint64_t>(progress.pages, INT_MAX));
}

QString TPageCursor::LabelText(int N, int pages, int percent)
{
    const QLocale italian(QLocale::Italian);
    if (pages > 0)
        return QStringLiteral("Pagina %1 di %2").arg(italian.toString(N), italian.toString(pages));
    return QStringLiteral("Pagina %1 di … (indicizzazione %2%)").arg(italian.toString(N)).arg(percent);
}

QString TPageCursor::Label() const
{
    if (!m_document || !m_pageShown)
        return {};
    const TSpoolDocument::TProgress progress = m_document->Progress();
    if (progress.changed)
        return QStringLiteral("Pagina %1 di ? (il file è cambiato)").arg(QLocale(QLocale::Italian).toString(m_pageIndex));
    // A total of zero must not be divided by. The cap of 99 below keeps a label without a page
    // count from claiming to be finished: 200 of 200 bytes scanned still gives 99.
    const int percent =
        progress.bytesTotal ? static_cast<int>(progress.bytesScanned * 100 / progress.bytesTotal) : 100;
    return LabelText(m_pageIndex, KnownPageCount(), std::min(percent, 99));
}
