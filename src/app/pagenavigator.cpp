/*
 * Ties two arrow buttons, a label and five window keys to one page cursor. Keys and dialog only
 * ask the cursor to move; its signals then bring the arrows and the label up to date through
 * Follow(), so no page number is kept here. The widgets and the cursor are held by reference and
 * must outlive this object's use of them.
 */
#include "pagenavigator.h"

#include "gotopagedialog.h"
#include "guardedconnect.h"
#include "pagecursor.h"
#include "windowkey.h"

#include <QLabel>
#include <QToolButton>

TPageNavigator::TPageNavigator(QWidget& window, TPageCursor& cursor, QToolButton& back, QToolButton& forward,
                               QLabel& label)
    : QObject(&window), m_window(window), m_cursor(cursor), m_back(back), m_forward(forward), m_label(label)
{
    // Italian keyboards name the page keys "Pag ↑" and "Pag ↓".
    m_back.setToolTip(QStringLiteral("Pagina precedente (Ctrl+Pag↑)\nPrima pagina: Ctrl+Maiusc+Pag↑"));
    m_forward.setToolTip(QStringLiteral("Pagina successiva (Ctrl+Pag↓)\nUltima pagina: Ctrl+Maiusc+Pag↓"));
    // click() does nothing on a disabled button, so the key stops where the arrow does.
    AddWindowKey(window, Qt::CTRL | Qt::Key_PageDown, [this] { m_forward.click(); });
    AddWindowKey(window, Qt::CTRL | Qt::Key_PageUp, [this] { m_back.click(); });
    AddWindowKey(window, Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown, [this] { m_cursor.GoToLast(); });
    AddWindowKey(window, Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp, [this] { m_cursor.GoTo(1); });
    AddWindowKey(window, Qt::CTRL | Qt::Key_G, [this] { AskPage(); });
    ConnectGuarded(&m_cursor, &TPageCursor::PageChanged, this, &TPageNavigator::Follow);
    ConnectGuarded(&m_cursor, &TPageCursor::IndexProgressed, this, &TPageNavigator::Follow);
    // No signal has come yet, so the first state is fetched by hand.
    Follow();
}

void TPageNavigator::Follow()
{
    m_back.setEnabled(m_cursor.CanGoBack());
    m_forward.setEnabled(m_cursor.CanGoForward());
    m_label.setText(m_cursor.Label());
}

void TPageNavigator::AskPage()
{
    if (!m_cursor.PageShown())
        return;
    // While the count is unknown, the dialog can return a page past the end, and the cursor gets
    // it as it is.
    TGoToPageDialog dialog(&m_window, m_cursor.PageIndex(), m_cursor.KnownPageCount());
    if (dialog.exec() == QDialog::Accepted)
        m_cursor.GoTo(dialog.Page());
}
