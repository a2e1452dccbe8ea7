#pragma once

#include <QObject>

class QLabel;
class QToolButton;
class QWidget;
class TPageCursor;

// Moving through a spool like a document, as the page cursor says: both
// arrows' enabled state, the label "Pagina N di M" beside them (M is "…",
// and the index's progress shows, while the page index is built) and the
// window's page keys. Ctrl+PgDn and Ctrl+PgUp click the arrows, so their
// enabled rules hold; Ctrl+Shift+PgDn and Ctrl+Shift+PgUp go to the last
// and the first page; Ctrl+G asks for a page number.
class TPageNavigator : public QObject {
    Q_OBJECT

public:
    TPageNavigator(QWidget& window, TPageCursor& cursor, QToolButton& back, QToolButton& forward, QLabel& label);

private:
    // Ctrl+G: asks for a page number ("Vai a pagina") and goes there.
    void AskPage();
    // The arrows and the label as the cursor has them now.
    void Follow();

    QWidget& m_window;
    TPageCursor& m_cursor;
    QToolButton& m_back;
    QToolButton& m_forward;
    QLabel& m_label;
};
