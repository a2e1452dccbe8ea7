#pragma once

#include "cellpainter.h"
#include "stringgrid.h"
#include "stringlist.h"

#include <functional>
#include <string>

#include <QColor>
#include <QFont>

class TSpoolGrid;

using TShowSelectionEvent =
    std::function<void(TSpoolGrid* Sender, int ACol, int ARow, bool& AShow, QColor& AColor)>;
using TOnProgressStartEvent = std::function<void(TSpoolGrid* Sender, int aMax)>;
using TOnProgressEvent = std::function<void(TSpoolGrid* Sender)>;
using TOnProgressEndEvent = std::function<void(TSpoolGrid* Sender)>;

// A string grid that holds a spool text and shows it one page at a time, a
// line per row and a character per cell. A page ends at a line whose last
// byte is a form feed; that form feed is never shown.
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
    const TStringList& Spool() const { return m_spool; }
    bool IsFirstPage() const { return m_isFirstPage; }
    bool IsLastPage() const { return m_isLastPage; }
    bool Clicked() const { return FClicked; }
    // True while ShowPage runs (its progress handlers included).
    bool Building() const { return m_building; }

    // The grid's document becomes a copy of `lines` (or takes them over, for
    // a temporary list); cells and page state wait for the next ShowPage.
    void LoadSpool(const TStringList& lines, int pageRows);
    void LoadSpool(TStringList&& lines, int pageRows);
    // Shows page N (pages count from 1). A page past the end gives an empty
    // grid; a number below 1 shows the first page.
    void ShowPage(int N);
    // The characters of the selection's top row, a space for each empty cell.
    void GetSelectedText(int& row, int& col, int& length, std::string& text) const;

    // Hovering over a cell with text shows its character and code as a hint.
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool on) { m_showHint = on; }
    // The hint of a cell: "Carattere: é — codice 233 (0xE9)", or "" for an empty cell.
    QString Hint(int col, int row) const;

protected:
    void ClearCells();
    void UpdateCellSize();
    void DoProgressStart(int aMax);
    void DoProgressEvent();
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

    // The drawing surface's font: a copy of Font taken whenever the cell size is measured.
    const QFont& CanvasFont() const { return m_canvasFont; }

private:
    void RefuseWhileBuilding(const char* what) const;
    void ReplaceSpool(TStringList&& lines);
    // Whether a cell being painted gets a frame, and in which colour.
    bool FrameFor(int col, int row, bool selected, QColor& color);
    void ShowHintAt(const QPoint& pos, const QPoint& globalPos);
    void MeasureCellSize();

    bool FClicked = false;
    bool m_readOnly = false;
    TStringList m_spool;
    // The cells show the lines of a page without copies of their bytes. When
    // LoadSpool replaces Spool, the old text is kept here until the cells
    // are cleared.
    bool m_cellsShareSpool = false;
    TStringList m_shownSpool;
    TShowSelectionEvent m_onShowSelection;
    TOnProgressEvent m_onProgressEvent;
    TOnProgressStartEvent m_onProgressStart;
    TOnProgressEndEvent m_onProgressEnd;
    int m_pageRows = 0;
    int m_pageIndex = 1;
    bool m_isLastPage = false;
    bool m_isFirstPage = false;
    bool m_building = false;
    QFont m_canvasFont;
    bool m_showHint = false;
    TCellPainter m_cellPainter;
};
