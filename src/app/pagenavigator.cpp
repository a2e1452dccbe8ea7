#include "pagenavigator.h"

#include "errorbox.h"
#include "gotopagedialog.h"
#include "spooldocument.h"
#include "spoolgrid.h"
#include "windowkey.h"

#include <QLabel>
#include <QLocale>
#include <QToolButton>

#include <algorithm>
#include <climits>

TPageNavigator::TPageNavigator(QWidget& window, TSpoolGrid& grid, QToolButton& back, QToolButton& forward,
                               QLabel& label, TGoToPage goToPage)
    : QObject(&window), m_window(window), m_grid(grid), m_back(back), m_forward(forward), m_label(label),
      m_goToPage(std::move(goToPage))
{
    // Italian keyboards name the page keys "Pag ↑" and "Pag ↓".
    m_back.setToolTip(QStringLiteral("Pagina precedente (Ctrl+Pag↑)\nPrima pagina: Ctrl+Maiusc+Pag↑"));
    m_forward.setToolTip(QStringLiteral("Pagina successiva (Ctrl+Pag↓)\nUltima pagina: Ctrl+Maiusc+Pag↓"));
    AddWindowKey(window, Qt::CTRL | Qt::Key_PageDown, [this] { m_forward.click(); });
    AddWindowKey(window, Qt::CTRL | Qt::Key_PageUp, [this] { m_back.click(); });
    AddWindowKey(window, Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown, [this] { GoToLast(); });
    AddWindowKey(window, Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp, [this] { GoToFirst(); });
    AddWindowKey(window, Qt::CTRL | Qt::Key_G, [this] { AskPage(); });
    UpdateLabel();
}

QString TPageNavigator::LabelText(int N, int pages, int percent)
{
    const QLocale italian(QLocale::Italian);
    if (pages > 0)
        return QStringLiteral("Pagina %1 di %2").arg(italian.toString(N), italian.toString(pages));
    return QStringLiteral("Pagina %1 di … (indicizzazione %2%)").arg(italian.toString(N)).arg(percent);
}

int TPageNavigator::KnownPageCount() const
{
    const auto& document = m_grid.Document();
    if (!document)
        return 0;
    const TSpoolDocument::TProgress progress = document->Progress();
    if (!progress.complete)
        return 0;
    return static_cast<int>(std::min<std::uint64_t>(progress.pages, INT_MAX));
}

void TPageNavigator::UpdateLabel()
{
    const auto& document = m_grid.Document();
    if (!document || !m_grid.PageShown()) {
        m_label.clear();
        return;
    }
    const TSpoolDocument::TProgress progress = document->Progress();
    const int pages = KnownPageCount();
    const int percent = progress.bytesTotal
                            ? static_cast<int>(progress.bytesScanned * 100 / progress.bytesTotal)
                            : 100;
    m_label.setText(LabelText(m_grid.PageIndex(), pages, std::min(percent, 99)));

    if (pages && m_lastWanted.lock() == document) {
        m_lastWanted.reset();
        m_goToPage(pages);
    }
}

void TPageNavigator::GoToFirst()
{
    if (m_grid.PageShown())
        m_goToPage(1);
}

void TPageNavigator::GoToLast()
{
    if (!m_grid.PageShown())
        return;
    if (const int pages = KnownPageCount()) {
        m_goToPage(pages);
        return;
    }
    m_lastWanted = m_grid.Document();
}

void TPageNavigator::AskPage()
{
    if (!m_grid.PageShown())
        return;
    TGoToPageDialog dialog(&m_window, m_grid.PageIndex(), KnownPageCount());
    if (dialog.exec() == QDialog::Accepted)
        m_goToPage(dialog.Page());
}
