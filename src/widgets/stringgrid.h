#pragma once

#include "gridtypes.h"

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractScrollArea>
#include <QColor>

class QMenu;
class QPainter;

// A scrollable grid of cells holding nothing or one byte each, with a current
// cell, an anchor and a selection rectangle, drawn cell by cell through the
// virtual DrawCell. Scrolling is in whole cells. Column and row counts follow
// the rules hosts rely on: a count below 1 becomes 1, setting the current
// value does nothing, shrinking keeps cell texts, and a change of either
// count brings the current cell inside the bounds and the selection down to it.
class TStringGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    using TDrawCellEvent = std::function<void(TStringGrid* Sender, int ACol, int ARow, const QRect& Rect,
                                              TGridDrawState State)>;

    explicit TStringGrid(QWidget* owner = nullptr);
    ~TStringGrid() override;

    int ColCount() const { return m_colCount; }
    void SetColCount(int count);
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int count);
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int count);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int count);
    int DefaultColWidth() const { return m_colWidth; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return m_rowHeight; }
    void SetDefaultRowHeight(int height);
    TGridOptions Options() const { return m_options; }
    void SetOptions(TGridOptions options);
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool on) { m_defaultDrawing = on; }
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    QMenu* PopupMenu() const { return m_popupMenu; }
    const TDrawCellEvent& OnDrawCell() const { return m_onDrawCell; }
    void SetOnDrawCell(TDrawCellEvent handler) { m_onDrawCell = std::move(handler); }

    // "" or a text of one byte.
    std::string Cells(int col, int row) const;
    char CellByte(int col, int row) const
    {
        const std::string_view bytes = RowCells(row, col, 1);
        return bytes.empty() ? '\0' : bytes.front();
    }
    // Stores the first byte of `text`, or empties the cell for "".
    void SetCells(int col, int row, std::string_view text);
    void ClearRow(int row);
    // The bytes of row `row` from column `firstCol` on, at most `count` of
    // them; byte 0 is an empty cell, and the row may end before `count`.
    // Valid until the next call.
    virtual std::string_view RowCells(int row, int firstCol, int count) const;

    TGridCoord CurrentCell() const { return m_current; }
    int Col() const { return m_current.X; }
    int Row() const { return m_current.Y; }
    // Moves the current cell (and, without Shift semantics, the anchor).
    void MoveCurrent(int col, int row, bool keepAnchor = false);
    TGridRect Selection() const;
    int TopRow() const;
    int LeftCol() const;

    // Geometry in viewport pixels; both clamp to the grid.
    TGridCoord MouseCoord(const QPoint& pos) const; // {-1,-1} outside every cell
    QRect CellRect(int col, int row) const;
    // Where the popup menu opens from the keyboard (the menu key,
    // Shift+F10): at the current cell, in the grid's coordinates.
    QPoint KeyboardMenuPlace() const;
    // The rows and columns that lie in `area`, or an empty range.
    bool CellsIn(const QRect& area, TGridRect& cells) const;

protected:
    // Draws one cell. The base raises OnDrawCell, writing the cell's text 2
    // pixels right of and below the corner first when DefaultDrawing is on.
    virtual void DrawCell(QPainter& painter, int ACol, int ARow, const QRect& Rect, TGridDrawState State);
    // Paints the block of scrolling cells `cells`, whose rectangle (grid
    // lines between them included) nothing has painted yet. The base fills it
    // in Color and calls DrawCell for each cell.
    virtual void PaintCells(QPainter& painter, const TGridRect& cells);
    // The pixels from one scrolling column or row to the next.
    int ColPitch(int col) const;
    int RowPitch(int row) const;
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void SetEditText(int ACol, int ARow, std::string_view value);

    // Stores one byte (0 empties the cell); cells outside the bounds keep theirs.
    virtual void StoreCell(int col, int row, char byte);
    // Empties every cell, inside the bounds and beyond them.
    virtual void ClearAllCells();

    TGridDrawState DrawStateOf(int col, int row) const;
    void InvalidateCell(int col, int row);
    void InvalidateGrid();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void KeyDown(QKeyEvent* event);
    void PaintArea(QPainter& painter, const QRect& area);
    void PaintFixedCells(QPainter& painter, const QRect& area);
    void ReportPaintFailure(std::exception_ptr error);
    // The scrolling columns (rows) that meet `area` horizontally (vertically).
    bool ScrollingColsIn(const QRect& area, int& first, int& last) const;
    bool ScrollingRowsIn(const QRect& area, int& first, int& last) const;
    // The cell under `pos` for a drag: a point outside the cells gives the nearest one.
    TGridCoord DragCoord(const QPoint& pos) const;
    int VisibleScrollingCols() const;
    int VisibleScrollingRows() const;
    void UpdateScrollBars();
    void ClampCurrent();
    void ScrollToCurrent();
    void InvalidateSelection();

    // Row by row, byte 0 for an empty cell; only rows written are stored.
    std::vector<std::string> m_cells;
    int m_colCount = 5;
    int m_rowCount = 5;
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    int m_colWidth = 64;
    int m_rowHeight = 24;
    TGridOptions m_options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
    bool m_defaultDrawing = true;
    QColor m_color;
    TGridCoord m_current;
    TGridCoord m_anchor;
    bool m_selecting = false;
    // A paint failed and no paint has succeeded since: further failures are
    // not reported, so an error box never brings up another one behind it.
    bool m_paintFailed = false;
    QMenu* m_popupMenu = nullptr;
    TDrawCellEvent m_onDrawCell;
};
