/*
 * Carries a search from the keys and the find bar to the cell shown in the grid. FindFromBar,
 * FindFirstOccurrence and StartSearchAcrossSpools set up what is looked for and start
 * TSpoolFinder; its signals Started, Found, NotFound and Failed then update the bar, and a hit
 * goes on to ShowHit. The direction, the across-spools flag and its note are left in members
 * before the start, since the handlers read them. FindAgain repeats the finder's last search from
 * the current cell.
 */
#include "findcommands.h"

#include "errors.h"
#include "findbar.h"
#include "guardedconnect.h"
#include "pagecursor.h"
#include "pagelookup.h"
#include "spooldocument.h"
#include "spoolfinder.h"
#include "spoolgrid.h"
#include "windowkey.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>

#include <climits>
#include <utility>

TFindCommands::TFindCommands(QWidget& window, TSpoolGrid& grid, TPageCursor& cursor, TFindBar& bar)
    : QObject(&window), m_window(window), m_grid(grid), m_cursor(cursor), m_bar(bar), m_finder(new TSpoolFinder(this))
{
    AddWindowKey(window, Qt::CTRL | Qt::Key_F, [this] { m_bar.Open(); });
    AddWindowKey(window, QKeyCombination(Qt::Key_F3), [this] { FindAgain(TSearchDirection::Forward); });
    AddWindowKey(window, Qt::SHIFT | Qt::Key_F3, [this] { FindAgain(TSearchDirection::Backward); });
    AddWindowKey(window, QKeyCombination(Qt::Key_Escape), [this] { m_bar.Escape(); });

    ConnectGuarded(&m_bar, &TFindBar::FindRequested, this, &TFindCommands::FindFromBar);
    ConnectGuarded(&m_bar, &TFindBar::CancelRequested, this, [this] {
        m_finder->Cancel();
        m_bar.SetSearching(false);
        Report({});
    });
    ConnectGuarded(&m_bar, &TFindBar::Closed, this, [this] { m_grid.setFocus(); });

    ConnectGuarded(m_finder, &TSpoolFinder::Started, this, [this] {
        m_bar.SetSearching(true);
        Report(QStringLiteral("Ricerca in corso…"));
    });
    ConnectGuarded(m_finder, &TSpoolFinder::Found, this, [this](const TSearchHit& hit) {
        m_bar.SetSearching(false);
        const bool forward = hit.wrapped && m_lastForward;
        // The note of a search across spools is handed over once and emptied, so a later F3 does
        // not repeat it. The report comes before ShowHit, which may put its own status in its
        // place.
        Report(!hit.wrapped ? std::exchange(m_acrossNote, {})
               : forward    ? QStringLiteral("Ricominciata dall'inizio")
                            : QStringLiteral("Ricominciata dalla fine"));
        ShowHit(hit);
    });
    ConnectGuarded(m_finder, &TSpoolFinder::NotFound, this, [this] {
        m_bar.SetSearching(false);
        // In a search across spools the end of this one is no failure: the receiver of
        // SpoolEndReached decides how to go on.
        if (m_acrossSpools) {
            emit SpoolEndReached(m_lastForward ? TSearchDirection::Forward : TSearchDirection::Backward);
            return;
        }
        Report(QStringLiteral("Non trovato"));
        // F3 works with the bar closed too, where its status would not be seen.
        if (!m_bar.isVisible())
            m_bar.show();
    });
    ConnectGuarded(m_finder, &TSpoolFinder::Failed, this, [this](const QString& message, bool changed) {
        m_bar.SetSearching(false);
        Report({});
        if (changed)
            emit SpoolChanged();
        else
            throw EError(message.toStdString());
    });
}

TTextPos TFindCommands::CurrentCell() const
{
    return {m_grid.PageFirstLine() + static_cast<std::uint64_t>(std::max(m_grid.Row(), 0)),
            static_cast<std::uint64_t>(std::max(m_grid.Col(), 0))};
}

void TFindCommands::StartSearch(std::string pattern, const TByteFold* fold, TSearchDirection direction,
                                TTextPos from)
{
    m_acrossNote.clear();
    m_lastFromBar = false;
    m_acrossSpools = false;
    m_lastForward = direction == TSearchDirection::Forward;
    m_finder->StartSearch(m_grid.Document(), std::move(pattern), fold, direction, from);
}

void TFindCommands::StartSearchAcrossSpools(unsigned char byte, TSearchDirection direction, TTextPos from,
                                            const QString& note)
{
    m_lastFromBar = false;
    m_acrossNote = note;
    m_acrossSpools = true;
    m_acrossByte = byte;
    m_lastForward = direction == TSearchDirection::Forward;
    m_finder->StartSearch(m_grid.Document(), std::string(1, static_cast<char>(byte)), nullptr, direction, from,
                          false);
}

void TFindCommands::FindFirstOccurrence(unsigned char byte)
{
    const auto& document = m_grid.Document();
    const std::uint64_t first = document->Inventory().firstPage[byte];
    if (first == 0)
        return;
    // It starts on the first page that holds the byte, so it ends there; on
    // the first line, found by the search's own worker, while the index has
    // not got past that page.
    const auto page = LookUpPage(*document, first);
    const TTextPos from{page && page->page ? page->linesBefore : 0, 0};
    StartSearch(std::string(1, static_cast<char>(byte)), nullptr, TSearchDirection::Forward, from);
}

void TFindCommands::FindAgain(TSearchDirection direction)
{
    // In the bar, F3 means its text, as Enter does.
    if (m_bar.isVisible() && m_bar.isAncestorOf(QApplication::focusWidget())) {
        FindFromBar(direction);
        return;
    }
    // m_acrossSpools is left as it was: when F3 repeats a search across spools and finds nothing,
    // SpoolEndReached is emitted again.
    m_lastForward = direction == TSearchDirection::Forward;
    m_acrossNote.clear();
    if (!m_finder->Repeat(m_grid.Document(), direction, CurrentCell()))
        m_bar.Open();
}

void TFindCommands::FindFromBar(TSearchDirection direction)
{
    const QString text = m_bar.EdtFind->text();
    if (text.isEmpty()) {
        Report({});
        return;
    }
    const bool matchCase = m_bar.ChkMatchCase->isChecked();
    const auto bytes = m_bar.SpoolBytes(text);
    // The text as a whole has no bytes; trying its characters one by one finds the first to name
    // in the status.
    if (!bytes) {
        for (const QChar ch : text) {
            if (!m_bar.SpoolBytes(QString(ch))) {
                Report(QStringLiteral("Il carattere \"%1\" non esiste nella codifica dello spool").arg(ch));
                break;
            }
        }
        return;
    }
    // The same search again goes on from the match found last.
    if (m_lastFromBar && text == m_barText && matchCase == m_barMatchCase && &m_bar.CodePage() == m_barCodePage) {
        m_lastForward = direction == TSearchDirection::Forward;
        if (m_finder->Repeat(m_grid.Document(), direction, CurrentCell()))
            return;
    }
    StartSearch(*bytes, m_bar.Fold(matchCase), direction, CurrentCell());
    // Set after the call, because StartSearch clears it.
    m_lastFromBar = true;
    m_barText = text;
    m_barMatchCase = matchCase;
    m_barCodePage = &m_bar.CodePage();
}

void TFindCommands::DocumentChanged()
{
    m_finder->Cancel();
    m_bar.SetSearching(false);
    Report({});
}

void TFindCommands::ShowHit(const TSearchHit& hit)
{
    // A late hit from a document no longer in the grid is dropped, as are pages and rows that do
    // not fit the int passed to the cursor and the grid.
    if (m_finder->Document() != m_grid.Document() || hit.page > static_cast<std::uint64_t>(INT_MAX) ||
        hit.row >= static_cast<std::uint64_t>(INT_MAX))
        return;
    if (hit.col >= static_cast<std::uint64_t>(INT_MAX)) {
        // The grid's columns stop short of it: its page is shown, and the bar says where it is.
        const QLocale italian(QLocale::Italian);
        const QString where =
            QStringLiteral("Pagina %1, riga %2: trovato alla colonna %3, oltre le colonne che la griglia mostra")
                .arg(italian.toString(qulonglong{hit.page}), italian.toString(qulonglong{hit.row + 1}),
                     italian.toString(qulonglong{hit.col + 1}));
        m_cursor.GoTo(static_cast<int>(hit.page), [this, where] { Report(where); });
        return;
    }
    const int row = static_cast<int>(hit.row);
    const int col = static_cast<int>(hit.col);
    // Too long a match is cut to INT_MAX, not dropped: its start can still be shown.
    const int length = static_cast<int>(std::min<std::uint64_t>(hit.length, INT_MAX));
    m_cursor.GoTo(static_cast<int>(hit.page), [this, col, row, length] { m_grid.ShowFound(col, row, length); });
}

void TFindCommands::Report(const QString& status) { m_bar.SetStatus(status); }
