#pragma once

#include <QObject>

class TPageCursor;
class TSpoolGrid;
enum class TSequenceSet;

// The grid's cells that hold control sequences, for the page shown: found
// when a page is shown, once the document's scan has passed where the page
// starts (a page may start inside a sequence that began before it).
class TSequenceCells : public QObject {
    Q_OBJECT

public:
    TSequenceCells(TSpoolGrid& grid, TPageCursor& cursor, QObject* parent);

    // The sequences shown; none clears the cells.
    void SetSequences(TSequenceSet set);

signals:
    // The page shown has its sequences now, later than it was shown.
    void FoundLater();

private:
    void Show();
    void Progressed();

    TSpoolGrid& m_grid;
    TPageCursor& m_cursor;
    TSequenceSet m_set;
    // The page shown waits for the scan.
    bool m_pending = false;
};
