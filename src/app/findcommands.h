#pragma once

#include "spoolsearch.h"

#include <string>

#include <QObject>

class QWidget;
class TCodePage;
class TFindBar;
class TPageCursor;
class TSpoolFinder;
class TSpoolGrid;

// The window's find commands: Ctrl+F opens the find bar; Enter (or a click
// on its arrows) finds the bar's text; F3 and Shift+F3 repeat the last
// search, whatever started it, to the next and the previous match; Esc stops
// a search under way. A match is shown on its page, reached through the
// page cursor, with its cells framed; the bar says "Non trovato" when there
// is none.
class TFindCommands : public QObject {
    Q_OBJECT

public:
    TFindCommands(QWidget& window, TSpoolGrid& grid, TPageCursor& cursor, TFindBar& bar);

    TSpoolFinder& Finder() { return *m_finder; }

    // Looks for `pattern` (spool bytes) in the spool shown from `from`; it
    // becomes the search that F3 and Shift+F3 repeat. A character chosen
    // elsewhere is found from the start of the text with
    // StartSearch(std::string(1, byte), nullptr, TSearchDirection::Forward, {}).
    void StartSearch(std::string pattern, const TByteFold* fold, TSearchDirection direction, TTextPos from);
    // The first page that holds `byte`, shown with the byte's first cell
    // there framed: a search for that byte from that page, which F3 and
    // Shift+F3 then repeat. Nothing for a byte the spool does not hold.
    void FindFirstOccurrence(unsigned char byte);
    // A search for `byte` in the spool shown from `from` that does not go
    // round: reaching the end (or the start) of the spool is told with
    // SpoolEndReached, for the search to go on in another spool. F3 and
    // Shift+F3 repeat it so until another search starts. `note`: what the
    // bar says once it is found.
    void StartSearchAcrossSpools(unsigned char byte, TSearchDirection direction, TTextPos from,
                                 const QString& note = {});
    [[nodiscard]] bool SearchingAcrossSpools() const { return m_acrossSpools; }
    // The byte of the search across spools.
    [[nodiscard]] unsigned char AcrossSpoolsByte() const { return m_acrossByte; }
    // A note in the find bar's status.
    void Report(const QString& status);
    // F3 and Shift+F3.
    void FindAgain(TSearchDirection direction);
    // Enter in the bar, or its arrows: the bar's text.
    void FindFromBar(TSearchDirection direction);
    // The spool shown is replaced: the search under way stops.
    void DocumentChanged();

signals:
    // A search found that the file changed since it was opened.
    void SpoolChanged();
    // A search across spools found no more of its byte in the spool shown
    // in `direction`.
    void SpoolEndReached(TSearchDirection direction);

private:
    // The grid's current cell as a place in the text.
    TTextPos CurrentCell() const;
    void ShowHit(const TSearchHit& hit);

    QWidget& m_window;
    TSpoolGrid& m_grid;
    TPageCursor& m_cursor;
    TFindBar& m_bar;
    TSpoolFinder* m_finder;
    // The bar's text and option when the last search was started from the bar.
    bool m_lastFromBar = false;
    QString m_barText;
    bool m_barMatchCase = false;
    const TCodePage* m_barCodePage = nullptr;
    bool m_lastForward = true;
    bool m_acrossSpools = false;
    unsigned char m_acrossByte = 0;
    QString m_acrossNote;
};
