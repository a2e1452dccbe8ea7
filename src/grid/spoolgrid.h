#pragma once

#include "bytecharacters.h"
#include "cellpainter.h"
#include "spoollines.h"
#include "stringlist.h"
#include "stringgrid.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>

class TSpoolDocument;
class TSpoolGrid;
class TSpoolPage;
class TPageSequences;

using TShowSelectionEvent =
    std::function<void(TSpoolGrid* Sender, int ACol, int ARow, bool& AShow, QColor& AColor)>;
using TOnProgressStartEvent = std::function<void(TSpoolGrid* Sender, int aMax)>;
using TOnProgressEvent = std::function<void(TSpoolGrid* Sender)>;
using TOnProgressEndEvent = std::function<void(TSpoolGrid* Sender)>;

// A view of a spool document: it shows one page at a time, a line per row
// and a character per cell, reading the rows being painted or asked for
// from the document. A page ends at a line whose last byte is a form feed;
// that form feed is never shown.
class TSpoolGrid : public TStringGrid {
    Q_OBJECT

public:
    explicit TSpoolGrid(QWidget* owner = nullptr);
    ~TSpoolGrid() override;

    const TShowSelectionEvent& OnShowSelection() const { return m_onShowSelection; }
    void SetOnShowSelection(TShowSelectionEvent handler) { m_onShowSelection = std::move(handler); }
    const TOnProgressEvent& OnProgressEvent() const { return m_onProgressEvent; }
    void SetOnProgressEvent(TOnProgressEvent handler) { m_onProgressEvent = std::move(handler); }
    const TOnProgressStartEvent& OnProgressStart() const { return m_onProgressStart; }
    void SetOnProgressStart(TOnProgressStartEvent handler) { m_onProgressStart = std::move(handler); }
    const TOnProgressEndEvent& OnProgressEnd() const { return m_onProgressEnd; }
    void SetOnProgressEnd(TOnProgressEndEvent handler) { m_onProgressEnd = std::move(handler); }

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    int PageRows() const { return m_pageRows; }
    void SetPageRows(int rows);
    int PageIndex() const { return m_pageIndex; }
    // The document's lines, read when asked.
    const TSpoolLines& Spool() const { return m_spool; }
    const std::shared_ptr<TSpoolDocument>& Document() const { return m_document; }
    bool IsFirstPage() const { return m_isFirstPage; }
    bool IsLastPage() const { return m_isLastPage; }
    // Whether the last ShowPage showed a line (an empty spool shows none).
    bool PageShown() const { return m_page != nullptr; }
    // The page shown, or null.
    const TSpoolPage* ShownPage() const { return m_page.get(); }
    bool Clicked() const { return m_clicked; }
    // True while ShowPage runs (its progress handlers included).
    bool Building() const { return m_building; }

    // The grid's document becomes `document`, or a document of a copy of
    // `lines`; cells and page state wait for the next ShowPage.
    void LoadSpool(std::shared_ptr<TSpoolDocument> document, int pageRows);
    void LoadSpool(const TStringList& lines, int pageRows);
    void LoadSpool(const TSpoolLines& lines, int pageRows);
    // Shows page N (pages count from 1). A page past the end gives an empty
    // grid; a number below 1 shows the first page. The lines before the page
    // raise one progress event each. A page that the document's index has
    // not reached yet is found first (a host that follows the index, as the
    // window does, never asks for one). Throws ESpoolChanged when the file
    // no longer holds the page as indexed.
    void ShowPage(int N);

    std::string_view RowCells(int row, int firstCol, int count) const override;
    // Frames `length` cells of row `row` from column `col` (a match found in
    // the page), makes the first of them the current cell and scrolls them
    // into view. The frame goes with the next page shown or the next click.
    void ShowFound(int col, int row, int length);
    // The cells framed as found; false when there are none.
    bool Found(TGridRect& cells) const;
    // The lines of the text before the page shown (rows count from there).
    std::uint64_t PageFirstLine() const;

    // The characters of the selection's top row, a space for each empty cell.
    void GetSelectedText(int& row, int& col, int& length, std::string& text) const;

    // Hovering over a cell with text shows its character and code as a hint.
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool on) { m_showHint = on; }
    // The hint of a cell: "Carattere: é — codice 233 (0xE9)", or "" for an empty cell.
    QString Hint(int col, int row) const;

    // What each byte is drawn as, and named as in the hint: code page 1252
    // with dim control pictures until another table is set. Setting a table
    // repaints the grid.
    const TByteCharacters& ByteCharacters() const { return m_byteCharacters; }
    void SetByteCharacters(const TByteCharacters& characters);
    // A background per byte value, painted over Color under the frames and
    // the character of every cell holding that byte (empty cells keep
    // Color); none until set. Setting or clearing repaints the grid.
    const TByteTints* ByteTints() const { return m_byteTints ? &*m_byteTints : nullptr; }
    void SetByteTints(const TByteTints& tints);
    void ClearByteTints();
    // The cells of the page shown that hold bytes of control sequences:
    // painted in `tint` over any byte's tint, and named in the hint
    // ("Sequenza PCL: ESC ( s 3 B"). Cleared with the page's cells; setting
    // or clearing repaints the grid.
    void SetSequenceCells(std::shared_ptr<const TPageSequences> cells, const QColor& tint);
    void ClearSequenceCells();
    [[nodiscard]] const TPageSequences* SequenceCells() const { return m_sequenceCells.get(); }

signals:
    // Raised, once per page shown, when rows being painted could not be read
    // because the file changed since it was opened; those rows show empty.
    void FileChanged();

protected:
    void ClearCells();
    void UpdateCellSize();
    void DoProgressStart(int aMax);
    // Raised once for every line before the page shown, millions of times
    // for a far page: inline, as cheap as the handler.
    void DoProgressEvent() { RaiseProgress(m_onProgressEvent); }
    void DoProgressEnd();
    bool DoShowSelection(int ACol, int ARow, QColor& color);

    // One cell at a time: the fill in Color, the frame, and the character at
    // the corner in the canvas font, clipped to the cell.
    void DrawCell(QPainter& painter, int ACol, int ARow, const QRect& Rect, TGridDrawState State) override;
    // A block of cells at once, with the pixels DrawCell would give, asking
    // OnShowSelection about the same cells.
    void PaintCells(QPainter& painter, const TGridRect& cells) override;
    bool viewportEvent(QEvent* event) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void SetEditText(int ACol, int ARow, std::string_view value) override;
    void StoreCell(int col, int row, char byte) override;
    void ClearAllCells() override;

private:
    void RefuseWhileBuilding(const char* what) const;
    void ReplaceDocument(std::shared_ptr<TSpoolDocument> document);
    // Calls a progress handler when one is assigned. A handler's failure
    // never stops the page: it is told on standard error, once per page
    // build, and never to the operator.
    template <class Handler, class... Args>
    void RaiseProgress(const Handler& handler, Args... args)
    {
        if (!handler)
            return;
        try {
            handler(this, args...);
        } catch (...) {
            ReportProgressFailure();
        }
    }
    void ReportProgressFailure() noexcept;
    void NoticeFileChanged() const;
    // Whether a cell being painted gets a frame, and in which colour.
    bool FrameFor(int col, int row, bool selected, QColor& color);
    // The cells of a block that get a frame, with its colour, asking
    // OnShowSelection about them in the order of painting.
    void CollectFrames(const TGridRect& cells, std::vector<std::pair<TGridCoord, QColor>>& frames);
    // A cell's Color, and its byte's tint (or its sequence's) over it.
    void FillBackground(QPainter& painter, const QRect& rect, unsigned char byte, int col, int row) const;
    bool InSequence(int col, int row) const;
    // The cell shows a byte of its row (a NUL among them, where the text
    // holds one inside a control sequence), not the blank past its end.
    bool HoldsByte(int col, int row) const { return col >= 0 && row >= 0 && !RowCells(row, col, 1).empty(); }
    // A wash over column 1 of the cells, when the page rule dims it.
    void DimFirstColumn(QPainter& painter, const TGridRect& cells, const QRect& firstCell, int rowPitch) const;
    TCellLook Look() const;
    void ShowHintAt(const QPoint& pos, const QPoint& globalPos);
    void MeasureCellSize();

    bool m_clicked = false;
    bool m_readOnly = false;
    std::shared_ptr<TSpoolDocument> m_document;
    TSpoolLines m_spool;
    // The page shown, and its document, kept until the cells are cleared.
    std::shared_ptr<TSpoolDocument> m_shownDocument;
    std::shared_ptr<TSpoolPage> m_page;
    // Cells written over the page, by row.
    std::map<int, std::string> m_storedRows;
    mutable bool m_changeNoticed = false;
    bool m_hasFound = false;
    TGridRect m_found;
    TShowSelectionEvent m_onShowSelection;
    TOnProgressEvent m_onProgressEvent;
    TOnProgressStartEvent m_onProgressStart;
    TOnProgressEndEvent m_onProgressEnd;
    int m_pageRows = 0;
    int m_pageIndex = 1;
    bool m_isLastPage = false;
    bool m_isFirstPage = false;
    bool m_building = false;
    bool m_progressFailureReported = false;
    QFont m_canvasFont;
    bool m_showHint = false;
    TByteCharacters m_byteCharacters = Cp1252Characters();
    std::optional<TByteTints> m_byteTints;
    std::shared_ptr<const TPageSequences> m_sequenceCells;
    QColor m_sequenceTint;
    TCellPainter m_cellPainter;
};
