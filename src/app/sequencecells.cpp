/*
 * Marks the cells of the shown page that lie inside control sequences. A page change or a new
 * choice of set runs one pass, which looks the sequences up in the document's inventory and source
 * and gives them to the grid, or clears the grid's marks. If the document's scan has not reached
 * the start of the page, the pass sets a pending flag, and the index's progress runs it again
 * until it no longer has to wait; a signal then tells that the marks came late.
 */
#include "sequencecells.h"

#include "byteinventory.h"
#include "bytesource.h"
#include "cellmarks.h"
#include "controlsequences.h"
#include "guardedconnect.h"
#include "pagecursor.h"
#include "pagesequences.h"
#include "spooldocument.h"
#include "spoolgrid.h"
#include "spoolpage.h"

TSequenceCells::TSequenceCells(TSpoolGrid& grid, TPageCursor& cursor, QObject* parent)
    : QObject(parent), m_grid(grid), m_cursor(cursor), m_set(TSequenceSet::None)
{
    ConnectGuarded(&m_cursor, &TPageCursor::PageChanged, this, &TSequenceCells::Show);
    ConnectGuarded(&m_cursor, &TPageCursor::IndexProgressed, this, &TSequenceCells::Progressed);
}

void TSequenceCells::SetSequences(TSequenceSet set)
{
    m_set = set;
    Show();
}

void TSequenceCells::Progressed()
{
    if (!m_pending)
        return;
    Show();
    if (!m_pending)
        emit FoundLater();
}

void TSequenceCells::Show()
{
    m_pending = false;
    const TSpoolPage* page = m_grid.ShownPage();
    const auto& document = m_grid.Document();
    if (m_set == TSequenceSet::None || !page || !document) {
        m_grid.ClearSequenceCells();
        return;
    }
    const TByteInventory inventory = document->Inventory();
    // A document that counts no sequences (none was chosen when it was read).
    if (!inventory.sequenceCarries) {
        m_grid.ClearSequenceCells();
        return;
    }
    const TPageRecord& record = page->Record();
    // With a page starting at byte 1000, a scan that stands at 900 waits and one at 1000 goes on;
    // a finished scan goes on whatever its position.
    if (!inventory.complete && inventory.sequencesScannedTo < record.offset) {
        m_pending = true;
        m_grid.ClearSequenceCells();
        return;
    }
    try {
        m_grid.SetSequenceCells(
            TPageSequences::Find(document->Source(), record,
                                 SequenceStateAt(*inventory.sequenceCarries, record.offset, m_set)),
            kMarkSequence);
    } catch (const ESpoolChanged&) {
        // The page's own rows say that the file changed.
        m_grid.ClearSequenceCells();
    }
}
