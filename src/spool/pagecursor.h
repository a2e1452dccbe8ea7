#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

class TSpoolDocument;

// Where the operator is in the spool shown and where they asked to go: the
// page state that the arrows, the label, the page keys and the grid follow.
//
// A page is asked of the view (PageReached) only once the document's index
// knows it, so that showing it never waits for the index. A request for a
// page the index has not reached yet waits, without holding up the thread,
// until the index reports that it got further: the index reports from its
// worker, and the report reaches the cursor as a queued call. A new request
// replaces one that waits; a new document drops it. A page that the file
// no longer holds as indexed is asked of the view all the same: the view
// reads the page and finds the change itself.
class TPageCursor : public QObject {
    Q_OBJECT

public:
    explicit TPageCursor(QObject* parent = nullptr);
    ~TPageCursor() override;

    // The document whose pages are asked for from now on; its page index
    // starts. What the view shows stays as it was until Shown.
    void Open(std::shared_ptr<TSpoolDocument> document);
    [[nodiscard]] const std::shared_ptr<TSpoolDocument>& Document() const { return m_document; }

    // The arrows: the page after and the page before the number shown.
    void Forward();
    void Back();
    // Page N, then `then` once it is shown (at once when it is the page
    // shown). A page past the last one is refused with RequestFailed and the
    // page shown stays. Nothing happens while no page is shown.
    void GoTo(int N, std::function<void()> then = {});
    // The last page, as soon as the index knows which it is.
    void GoToLast();
    // Page N again in a document read anew: page N, or the last page when
    // the spool has fewer now; nothing is refused.
    void Return(int N);
    // The page that holds line `line` of the whole text (from 0) in a
    // document read anew (its pages broken by another rule), as soon as the
    // index gets there; the last page when the text has fewer lines. Then
    // `then`, once the page is shown.
    void ReturnToLine(std::uint64_t line, std::function<void()> then = {});
    // Whether a request waits for the index.
    [[nodiscard]] bool Waiting() const { return m_waiting.has_value(); }

    // What the view shows now, once it has shown a page asked for with
    // PageReached or one of a new document: the page's number, whether no
    // page follows it, and whether it shows a page at all (an empty spool
    // shows none).
    void Shown(int pageIndex, bool isLastPage, bool pageShown);

    [[nodiscard]] int PageIndex() const { return m_pageIndex; }
    [[nodiscard]] bool IsLastPage() const { return m_isLastPage; }
    [[nodiscard]] bool PageShown() const { return m_pageShown; }
    // Whether each arrow leads anywhere. After Forward: Back when the page
    // number is above 1, Forward when a page follows. After Back: Back as
    // after Forward, Forward always. After any other page shown: the same,
    // and neither when no page is shown; neither before the first.
    [[nodiscard]] bool CanGoBack() const;
    [[nodiscard]] bool CanGoForward() const;
    // The page count, or 0 while the index is built or when its scan found
    // the file changed.
    [[nodiscard]] int KnownPageCount() const;
    // "Pagina N di M" for the page shown ("" when none is): M is "…", with
    // the index's progress, until the index is complete.
    [[nodiscard]] QString Label() const;
    // The label for page N of `pages` pages; `pages` 0 while the index is
    // built, `percent` then its progress.
    static QString LabelText(int N, int pages, int percent);

signals:
    // Page N is ready to be shown: the view shows it, then calls Shown.
    void PageReached(int N);
    // The view shows another page, or the same one again (Shown).
    void PageChanged();
    // The index of the document grew, or is complete.
    void IndexProgressed();
    // A page asked for cannot be shown; the message says why.
    void RequestFailed(const QString& message);
    // The index found that the document's file changed under it: its
    // figures are of no file. Once per document.
    void FileChanged();

private:
    // How a page was reached, for the arrows' rules.
    enum class TMove { None, Jump, Forward, Back };
    static constexpr int kLastPage = 0;
    static constexpr std::uint64_t kNoLine = ~std::uint64_t{0};
    struct TRequest {
        int page = kLastPage;
        TMove move = TMove::Jump;
        bool refuseBeyond = true;
        std::function<void()> then;
        // Past the last page, the last page.
        bool nearest = false;
        // The page is the one that holds this line of the text, unless kNoLine.
        std::uint64_t line = kNoLine;
    };
    class TRelay;

    void Request(TRequest request);
    // Asks the view for the request's page if the index knows it; keeps the
    // request waiting otherwise.
    void Try(TRequest request);
    void Carry(int N, const TRequest& request);
    void IndexReported(const std::weak_ptr<TSpoolDocument>& document);

    std::shared_ptr<TSpoolDocument> m_document;
    std::shared_ptr<TRelay> m_relay;
    std::optional<TRequest> m_waiting;
    TMove m_moving = TMove::Jump; // of the page the view is asked for
    TMove m_move = TMove::None;   // of the page shown
    int m_pageIndex = 1;
    bool m_isLastPage = false;
    bool m_pageShown = false;
    unsigned m_shownCount = 0;
    bool m_changeReported = false;
};
