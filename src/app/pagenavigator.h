#pragma once

#include <functional>
#include <memory>

#include <QObject>

class QLabel;
class QToolButton;
class QWidget;
class TSpoolDocument;
class TSpoolGrid;

// Moving through a spool like a document: the label "Pagina N di M" beside
// the arrows (M is "…", and the index's progress shows, while the page index
// is built) and the window's page keys. Ctrl+PgDn and Ctrl+PgUp click the
// arrows, so their enabled rules hold; Ctrl+Shift+PgDn and Ctrl+Shift+PgUp
// go to the last and the first page; Ctrl+G asks for a page number.
class TPageNavigator : public QObject {
    Q_OBJECT

public:
    // Shows page N as the arrows do: through ShowPage, the arrows set from
    // the grid afterwards.
    using TGoToPage = std::function<void(int N)>;

    TPageNavigator(QWidget& window, TSpoolGrid& grid, QToolButton& back, QToolButton& forward, QLabel& label,
                   TGoToPage goToPage);

    // Sets the label from the page shown and the index; the window calls it
    // whenever a page is shown or the index grows.
    void UpdateLabel();
    // The label's text for page N of a spool of `pages` pages; `pages` 0
    // while the index is built, `percent` then its progress.
    static QString LabelText(int N, int pages, int percent);

    void GoToFirst();
    // Once the index knows the last page, when it does not yet.
    void GoToLast();
    // Asks for a page number ("Vai a pagina") and goes there.
    void AskPage();

private:
    // The page count, or 0 while the index is built.
    int KnownPageCount() const;

    QWidget& m_window;
    TSpoolGrid& m_grid;
    QToolButton& m_back;
    QToolButton& m_forward;
    QLabel& m_label;
    TGoToPage m_goToPage;
    // The document whose last page is to be shown once its index is complete.
    std::weak_ptr<TSpoolDocument> m_lastWanted;
};
