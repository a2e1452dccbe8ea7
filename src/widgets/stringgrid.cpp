/*
 * Keeps a grid of one-byte cells, moves a current cell by mouse and keys, and paints what a
 * repaint area touches. The scroll bars count cells, not pixels; with the fixed counts and the
 * pitches they give CellRect, MouseCoord and the painting ranges one shared geometry. The count
 * setters restore 0 <= fixed < count before they clamp the current cell, then recompute the scroll
 * ranges. Clicks, drags and movement keys end in MoveCurrent, while a repaint runs from paintEvent
 * through PaintArea to the fixed cells and then the scrolling block.
 */
#include "stringgrid.h"

#include "cp1252.h"
#include "errorbox.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>

#include <algorithm>

TStringGrid::TStringGrid(QWidget* owner) : QAbstractScrollArea(owner)
{
    m_color = palette().color(QPalette::Window);
    setFocusPolicy(Qt::StrongFocus);
    // With this attribute Qt does not clear the viewport before a paint event, so PaintArea must
    // cover every pixel of its area; a gap would show stale pixels.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    UpdateScrollBars();
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::SetColCount(int count)
{
    count = std::max(count, 1);
    if (count == m_colCount)
        return;
    m_colCount = count;
    // The fixed count is cut before ClampCurrent runs, because std::clamp needs a lower bound that
    // is not above the upper one. With 5 columns and 3 fixed, SetColCount(2) leaves 1 fixed column
    // and the current column becomes 1.
    if (m_fixedCols > count - 1)
        m_fixedCols = count - 1;
    ClampCurrent();
    UpdateScrollBars();
    InvalidateGrid();
}

void TStringGrid::SetRowCount(int count)
{
    count = std::max(count, 1);
    if (count == m_rowCount)
        return;
    m_rowCount = count;
    if (m_fixedRows > count - 1)
        m_fixedRows = count - 1;
    ClampCurrent();
    UpdateScrollBars();
    InvalidateGrid();
}

void TStringGrid::SetFixedCols(int count)
{
    // At least one scrolling column stays, so the current cell has a place to land. Unlike
    // SetColCount, an unchanged value still collapses the selection and repaints.
    m_fixedCols = std::clamp(count, 0, m_colCount - 1);
    ClampCurrent();
    UpdateScrollBars();
    InvalidateGrid();
}

void TStringGrid::SetFixedRows(int count)
{
    m_fixedRows = std::clamp(count, 0, m_rowCount - 1);
    ClampCurrent();
    UpdateScrollBars();
    InvalidateGrid();
}

void TStringGrid::SetDefaultColWidth(int width)
{
    m_colWidth = std::max(width, 0);
    UpdateScrollBars();
    InvalidateGrid();
}

void TStringGrid::SetDefaultRowHeight(int height)
{
    m_rowHeight = std::max(height, 0);
    UpdateScrollBars();
    InvalidateGrid();
}

void TStringGrid::SetOptions(TGridOptions options)
{
    m_options = options;
    // With range selection off the anchor joins the current cell, so switching it on again does
    // not bring back an old rectangle. Line options change the pitch by a pixel, hence the new
    // scroll ranges.
    if (!(m_options & goRangeSelect))
        m_anchor = m_current;
    UpdateScrollBars();
    InvalidateGrid();
}

void TStringGrid::SetColor(const QColor& color)
{
    m_color = color;
    InvalidateGrid();
}

std::string TStringGrid::Cells(int col, int row) const
{
    const char c = CellByte(col, row);
    return c ? std::string(1, c) : std::string();
}

void TStringGrid::SetCells(int col, int row, std::string_view text)
{
    const char byte = text.empty() ? '\0' : text.front();
    if (CellByte(col, row) == byte)
        return;
    StoreCell(col, row, byte);
    InvalidateCell(col, row);
}

std::string_view TStringGrid::RowCells(int row, int firstCol, int count) const
{
    // The start is checked against the row's length because substr throws for a position past the
    // end, while a count that is too large is simply cut: 4 bytes asked from column 3 of a 5-byte
    // row give 2.
    if (row < 0 || static_cast<std::size_t>(row) >= m_cells.size() || firstCol < 0 || count <= 0)
        return {};
    const std::string& bytes = m_cells[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(firstCol) >= bytes.size())
        return {};
    return std::string_view(bytes).substr(static_cast<std::size_t>(firstCol), static_cast<std::size_t>(count));
}

void TStringGrid::StoreCell(int col, int row, char byte)
{
    // Storage grows only for a non-empty byte and ignores the column and row counts. Writing at
    // column 7 of an empty row makes it 8 bytes long, seven zero bytes first; emptying a cell past
    // the stored end changes nothing. SetCells, not this method, asks for the repaint.
    if (col < 0 || row < 0)
        return;
    if (static_cast<std::size_t>(row) >= m_cells.size()) {
        if (!byte)
            return;
        m_cells.resize(static_cast<std::size_t>(row) + 1);
    }
    std::string& bytes = m_cells[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(col) >= bytes.size()) {
        if (!byte)
            return;
        bytes.resize(static_cast<std::size_t>(col) + 1, '\0');
    }
    bytes[static_cast<std::size_t>(col)] = byte;
}

void TStringGrid::ClearRow(int row)
{
    // Swapping with a temporary releases the row's memory, which clear() need not do, and later
    // rows keep their index.
    if (row >= 0 && static_cast<std::size_t>(row) < m_cells.size())
        std::string().swap(m_cells[static_cast<std::size_t>(row)]);
}

void TStringGrid::ClearAllCells()
{
    std::vector<std::string>().swap(m_cells);
    InvalidateGrid();
}

void TStringGrid::SetEditText(int ACol, int ARow, std::string_view value) { SetCells(ACol, ARow, value); }

// ---- current cell and selection ------------------------------------------

TGridRect TStringGrid::Selection() const
{
    if (!(m_options & goRangeSelect))
        return TGridRect::Spanning(m_current, m_current);
    return TGridRect::Spanning(m_current, m_anchor);
}

void TStringGrid::ClampCurrent()
{
    const TGridRect before = Selection();
    m_current.X = std::clamp(m_current.X, m_fixedCols, m_colCount - 1);
    m_current.Y = std::clamp(m_current.Y, m_fixedRows, m_rowCount - 1);
    m_anchor = m_current;
    if (before != Selection())
        InvalidateGrid();
}

void TStringGrid::MoveCurrent(int col, int row, bool keepAnchor)
{
    col = std::clamp(col, m_fixedCols, m_colCount - 1);
    row = std::clamp(row, m_fixedRows, m_rowCount - 1);
    // Invalidated before and after the change: the first call covers the cells that leave the
    // selection, the second those that join it.
    InvalidateSelection();
    m_current = {col, row};
    if (!keepAnchor || !(m_options & goRangeSelect))
        m_anchor = m_current;
    InvalidateSelection();
    ScrollToCurrent();
}

// ---- geometry ----------------------------------------------------------------

int TStringGrid::ColPitch(int col) const
{
    // A line adds one pixel, so width 64 gives a pitch of 65. Width 0 gets no line, so pitch 0
    // marks hidden columns, and callers rule it out before they divide.
    const bool fixed = col < m_fixedCols;
    const bool line = (m_options & (fixed ? goFixedVertLine : goVertLine)) != 0;
    return m_colWidth + (line && m_colWidth > 0 ? 1 : 0);
}

int TStringGrid::RowPitch(int row) const
{
    const bool fixed = row < m_fixedRows;
    const bool line = (m_options & (fixed ? goFixedHorzLine : goHorzLine)) != 0;
    return m_rowHeight + (line && m_rowHeight > 0 ? 1 : 0);
}

int TStringGrid::LeftCol() const { return m_fixedCols + horizontalScrollBar()->value(); }
int TStringGrid::TopRow() const { return m_fixedRows + verticalScrollBar()->value(); }

int TStringGrid::VisibleScrollingCols() const
{
    const int pitch = ColPitch(m_fixedCols);
    if (pitch <= 0)
        return m_colCount;
    // Counts whole columns only: 300 pixels less one fixed column of 65 leave 235, room for 3. The
    // floor of 1 keeps paging and ScrollToCurrent moving when the fixed columns fill the viewport.
    const int width = viewport()->width() - m_fixedCols * ColPitch(0);
    return std::max(1, width / pitch);
}

int TStringGrid::VisibleScrollingRows() const
{
    const int pitch = RowPitch(m_fixedRows);
    if (pitch <= 0)
        return m_rowCount;
    const int height = viewport()->height() - m_fixedRows * RowPitch(0);
    return std::max(1, height / pitch);
}

void TStringGrid::UpdateScrollBars()
{
    const int cols = m_colCount - m_fixedCols;
    const int rows = m_rowCount - m_fixedRows;
    const int visCols = VisibleScrollingCols();
    const int visRows = VisibleScrollingRows();
    // The range ends where the last column is fully shown: 4 scrolling columns with 3 visible give
    // 0 to 1. Qt pulls a value beyond the new range back into it.
    horizontalScrollBar()->setRange(0, std::max(0, cols - visCols));
    horizontalScrollBar()->setPageStep(std::max(1, visCols));
    verticalScrollBar()->setRange(0, std::max(0, rows - visRows));
    verticalScrollBar()->setPageStep(std::max(1, visRows));
}

QRect TStringGrid::CellRect(int col, int row) const
{
    // In 64 bits: a cell millions of columns or rows away from the first one
    // shown lies far outside the viewport, and its place is clamped there.
    using I = long long;
    // Fixed cells sit at their plain index; the others are offset by the first one shown. With one
    // fixed column of pitch 65 and LeftCol 3, column 4 starts at 65 + 65 = 130, while the
    // scrolled-off column 2 gets 0, the fixed column's place.
    I x;
    if (col < m_fixedCols)
        x = I{col} * ColPitch(0);
    else
        x = I{m_fixedCols} * ColPitch(0) + (I{col} - LeftCol()) * ColPitch(col);
    I y;
    if (row < m_fixedRows)
        y = I{row} * RowPitch(0);
    else
        y = I{m_fixedRows} * RowPitch(0) + (I{row} - TopRow()) * RowPitch(row);
    constexpr I kFar = I{1} << 29;
    return QRect(static_cast<int>(std::clamp(x, -kFar, kFar)), static_cast<int>(std::clamp(y, -kFar, kFar)),
                 m_colWidth, m_rowHeight);
}

TGridCoord TStringGrid::MouseCoord(const QPoint& pos) const
{
    if (pos.x() < 0 || pos.y() < 0 || m_colWidth <= 0 || m_rowHeight <= 0)
        return {-1, -1};
    auto axis = [](int p, int fixed, int fixedPitch, int first, int pitch, int count) {
        const int fixedSpan = fixed * fixedPitch;
        // A pixel on a grid line belongs to the cell before it. With one fixed column of pitch 65
        // and LeftCol 3, x = 140 gives 3 + 75 / 65 = 4. An index past the last cell gives -1.
        const int i = p < fixedSpan ? p / fixedPitch : first + (p - fixedSpan) / pitch;
        return i < count ? i : -1;
    };
    const int col = axis(pos.x(), m_fixedCols, ColPitch(0), LeftCol(), ColPitch(m_fixedCols), m_colCount);
    const int row = axis(pos.y(), m_fixedRows, RowPitch(0), TopRow(), RowPitch(m_fixedRows), m_rowCount);
    if (col < 0 || row < 0)
        return {-1, -1};
    return {col, row};
}

namespace {

// The scrolling cells along one axis that meet the pixels [lo, hi], when the
// scrolling cells start at pixel `start` with cell `first`.
bool AxisRange(int lo, int hi, int start, int first, int pitch, int count, int& a, int& b)
{
    // Both ends are inclusive and partly shown cells count. With start 65, first 3, pitch 65 and 5
    // columns, pixels 0 to 199 give 3 to min(4, 3 + 134 / 65) = 4. Pixels that end before the
    // start meet fixed cells only.
    if (pitch <= 0 || hi < start || hi < lo)
        return false;
    a = first + (std::max(lo, start) - start) / pitch;
    b = std::min(count - 1, first + (hi - start) / pitch);
    return a <= b;
}

} // namespace

bool TStringGrid::ScrollingColsIn(const QRect& area, int& first, int& last) const
{
    return AxisRange(area.left(), area.right(), m_fixedCols * ColPitch(0), LeftCol(), ColPitch(m_fixedCols),
                     m_colCount, first, last);
}

bool TStringGrid::ScrollingRowsIn(const QRect& area, int& first, int& last) const
{
    return AxisRange(area.top(), area.bottom(), m_fixedRows * RowPitch(0), TopRow(), RowPitch(m_fixedRows),
                     m_rowCount, first, last);
}

bool TStringGrid::CellsIn(const QRect& area, TGridRect& cells) const
{
    if (m_colWidth <= 0 || m_rowHeight <= 0 || area.isEmpty())
        return false;
    return ScrollingColsIn(area, cells.Left, cells.Right) && ScrollingRowsIn(area, cells.Top, cells.Bottom);
}

TGridCoord TStringGrid::DragCoord(const QPoint& pos) const
{
    if (m_colWidth <= 0 || m_rowHeight <= 0)
        return {-1, -1};
    // Before the scrolling cells (over fixed cells or outside the viewport)
    // gives the cell before the first one shown, and past the viewport's end
    // the cell after the last one shown, so that a drag there scrolls by one.
    auto axis = [](int p, int extent, int start, int first, int pitch, int fixed, int count) {
        // With a height of 200, start 25, pitch 25 and first row 1, rows 1 to 7 fit; any p from
        // 200 on gives row 8, which ScrollToCurrent then brings in with one step.
        const int i = p < start ? first - 1 : first + (std::min(p, extent) - start) / pitch;
        return std::clamp(i, fixed, count - 1);
    };
    const QSize extent = viewport()->size();
    return {axis(pos.x(), extent.width(), m_fixedCols * ColPitch(0), LeftCol(), ColPitch(m_fixedCols), m_fixedCols,
                 m_colCount),
            axis(pos.y(), extent.height(), m_fixedRows * RowPitch(0), TopRow(), RowPitch(m_fixedRows), m_fixedRows,
                 m_rowCount)};
}

TGridDrawState TStringGrid::DrawStateOf(int col, int row) const
{
    TGridDrawState state;
    state.gdFixed = col < m_fixedCols || row < m_fixedRows;
    state.gdSelected = !state.gdFixed && Selection().Contains(col, row);
    state.gdFocused = hasFocus() && m_current == TGridCoord{col, row};
    return state;
}

void TStringGrid::InvalidateCell(int col, int row)
{
    const QRect r = CellRect(col, row);
    // The extra pixel to the right and below takes in the grid line next to the cell.
    if (!r.isEmpty())
        viewport()->update(r.adjusted(0, 0, 1, 1));
}

void TStringGrid::InvalidateSelection()
{
    const TGridRect s = Selection();
    const QRect a = CellRect(s.Left, s.Top);
    const QRect b = CellRect(s.Right, s.Bottom);
    viewport()->update(a.united(b).adjusted(0, 0, 1, 1));
}

void TStringGrid::InvalidateGrid() { viewport()->update(); }

void TStringGrid::ScrollToCurrent()
{
    // Scrolls no further than needed. With 1 fixed row, 7 visible rows and row 1 shown first,
    // moving to row 9 sets the bar to 9 - 1 - 7 + 1 = 2, so rows 3 to 9 show. A cell already in
    // view leaves the bar alone.
    if (m_current.X >= m_fixedCols) {
        const int vis = VisibleScrollingCols();
        const int first = horizontalScrollBar()->value() + m_fixedCols;
        if (m_current.X < first)
            horizontalScrollBar()->setValue(m_current.X - m_fixedCols);
        else if (m_current.X >= first + vis)
            horizontalScrollBar()->setValue(m_current.X - m_fixedCols - vis + 1);
    }
    if (m_current.Y >= m_fixedRows) {
        const int vis = VisibleScrollingRows();
        const int first = verticalScrollBar()->value() + m_fixedRows;
        if (m_current.Y < first)
            verticalScrollBar()->setValue(m_current.Y - m_fixedRows);
        else if (m_current.Y >= first + vis)
            verticalScrollBar()->setValue(m_current.Y - m_fixedRows - vis + 1);
    }
}

// ---- painting ------------------------------------------------------------------

void TStringGrid::DrawCell(QPainter& painter, int ACol, int ARow, const QRect& Rect, TGridDrawState State)
{
    if (m_defaultDrawing) {
        const char byte = CellByte(ACol, ARow);
        if (byte) {
            // Save and restore keep this cell's clip from reaching the handler and the next cells.
            // drawText takes a baseline, so the font's ascent is added to the 2-pixel margin.
            painter.save();
            painter.setClipRect(Rect);
            painter.drawText(Rect.topLeft() + QPoint(2, 2 + painter.fontMetrics().ascent()),
                             QString(Cp1252ToChar(static_cast<unsigned char>(byte))));
            painter.restore();
        }
    }
    if (m_onDrawCell)
        m_onDrawCell(this, ACol, ARow, Rect, State);
}

void TStringGrid::PaintCells(QPainter& painter, const TGridRect& cells)
{
    painter.fillRect(CellRect(cells.Left, cells.Top).united(CellRect(cells.Right, cells.Bottom)), m_color);
    for (int row = cells.Top; row <= cells.Bottom; ++row)
        for (int col = cells.Left; col <= cells.Right; ++col)
            DrawCell(painter, col, row, CellRect(col, row), DrawStateOf(col, row));
}

void TStringGrid::paintEvent(QPaintEvent* event)
{
    // An exception must not escape an event handler into Qt's event loop. Unwinding destroys the
    // painter first, so painting on the viewport has ended before the failure is handled.
    try {
        QPainter painter(viewport());
        PaintArea(painter, event->rect());
        m_paintFailed = false;
    } catch (...) {
        ReportPaintFailure(std::current_exception());
    }
}

void TStringGrid::PaintArea(QPainter& painter, const QRect& area)
{
    painter.setFont(font());
    TGridRect cells;
    const bool any = CellsIn(area, cells);
    // Whatever lies outside the block of scrolling cells is filled here;
    // the block itself is PaintCells' to fill, once.
    QRegion outside(area);
    // The grid lines right of and below the last cell are not in the united rectangle, so the fill
    // outside covers them, as it does the background of the fixed cells.
    if (any)
        outside -= CellRect(cells.Left, cells.Top).united(CellRect(cells.Right, cells.Bottom));
    for (const QRect& r : outside)
        painter.fillRect(r, m_color);
    if (m_colWidth <= 0 || m_rowHeight <= 0)
        return;
    PaintFixedCells(painter, area);
    if (any)
        PaintCells(painter, cells);
}

void TStringGrid::PaintFixedCells(QPainter& painter, const QRect& area)
{
    if (m_fixedCols == 0 && m_fixedRows == 0)
        return;
    auto draw = [&](int col, int row) {
        const QRect r = CellRect(col, row);
        if (r.intersects(area))
            DrawCell(painter, col, row, r, DrawStateOf(col, row));
    };
    // Columns and rows are sought separately: an area over the fixed rows alone meets no scrolling
    // row, yet its heading cells need the column range. A last index of -1 makes the loops below
    // run zero times.
    int firstCol = 0, lastCol = -1, firstRow = 0, lastRow = -1;
    if (!ScrollingColsIn(area, firstCol, lastCol))
        lastCol = -1;
    if (!ScrollingRowsIn(area, firstRow, lastRow))
        lastRow = -1;
    // The fixed rows come first, corner included, then the fixed columns beside the scrolling rows
    // only, so no cell is drawn twice.
    for (int row = 0; row < m_fixedRows; ++row) {
        for (int col = 0; col < m_fixedCols; ++col)
            draw(col, row);
        for (int col = firstCol; col <= lastCol; ++col)
            draw(col, row);
    }
    for (int row = firstRow; row <= lastRow; ++row)
        for (int col = 0; col < m_fixedCols; ++col)
            draw(col, row);
}

void TStringGrid::ReportPaintFailure(std::exception_ptr error)
{
    // An error box opened inside a paint event would have the grid painted
    // again beneath it, by the box's own event loop; it waits for the paint
    // to end. The same failure, raised again by every repaint until a paint
    // succeeds, is reported once.
    if (m_paintFailed)
        return;
    m_paintFailed = true;
    // The captured pointer keeps the exception alive until the queued call runs, and passing this
    // as context drops the call if the grid is destroyed first. Rethrowing inside Guarded gives it
    // the same handling as a failed input event.
    QMetaObject::invokeMethod(
        this, [error] { Guarded([&] { std::rethrow_exception(error); }); }, Qt::QueuedConnection);
}

// ---- input ---------------------------------------------------------------------

void TStringGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    // Focus is taken for every button, but only the left one moves the current cell, so a right
    // click leaves the selection as it was.
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    if (button != Qt::LeftButton)
        return;
    const TGridCoord cell = MouseCoord(QPoint(x, y));
    // This also turns away the -1 that MouseCoord gives outside the cells, since fixed counts are
    // not negative.
    if (cell.X < m_fixedCols || cell.Y < m_fixedRows)
        return;
    const bool stretch = (shift & Qt::ShiftModifier) && (m_options & goRangeSelect);
    MoveCurrent(cell.X, cell.Y, stretch);
    m_selecting = (m_options & goRangeSelect) != 0;
}

void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    Guarded([&] {
        const QPoint pos = event->position().toPoint();
        MouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
    });
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event)
{
    Guarded([&] {
        // The button state is tested too, so a drag whose release never arrived does not go on as
        // the bare pointer moves.
        if (!m_selecting || !(event->buttons() & Qt::LeftButton))
            return;
        const TGridCoord cell = DragCoord(event->position().toPoint());
        if (cell.X >= m_fixedCols && cell.Y >= m_fixedRows && !(cell == m_current))
            MoveCurrent(cell.X, cell.Y, true);
    });
}

void TStringGrid::mouseReleaseEvent(QMouseEvent*) { m_selecting = false; }

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    Guarded([&] { KeyDown(event); });
}

void TStringGrid::KeyDown(QKeyEvent* event)
{
    const bool extend = (event->modifiers() & Qt::ShiftModifier) && (m_options & goRangeSelect);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Shift+F10 opens the popup menu, as the menu key does, at the current cell.
    if (event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, KeyboardMenuPlace(), mapToGlobal(KeyboardMenuPlace()));
        QCoreApplication::sendEvent(this, &menu);
        return;
    }
    // The position may leave the grid here, and MoveCurrent brings it back: Page Down from row 2
    // with 7 visible rows asks for row 9, which becomes row 4 in a grid of 5.
    int col = m_current.X;
    int row = m_current.Y;
    switch (event->key()) {
    case Qt::Key_Left: --col; break;
    case Qt::Key_Right: ++col; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_PageUp: row -= VisibleScrollingRows(); break;
    case Qt::Key_PageDown: row += VisibleScrollingRows(); break;
    case Qt::Key_Home:
        col = m_fixedCols;
        if (ctrl)
            row = m_fixedRows;
        break;
    case Qt::Key_End:
        col = m_colCount - 1;
        if (ctrl)
            row = m_rowCount - 1;
        break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    MoveCurrent(col, row, extend);
}

void TStringGrid::contextMenuEvent(QContextMenuEvent* event)
{
    Guarded([&] {
        if (!m_popupMenu)
            return;
        // From the keyboard the menu belongs to the current cell, wherever
        // the mouse pointer is.
        m_popupMenu->popup(event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(KeyboardMenuPlace())
                                                                           : event->globalPos());
    });
}

QPoint TStringGrid::KeyboardMenuPlace() const
{
    const QRect shown = viewport()->rect();
    // A cell cut by the viewport's edge is reduced to its visible part, and the clamps keep the
    // point inside the viewport. A 24-pixel cell at y = 75 ends at 98, so the menu opens at 99.
    QRect cell = CellRect(m_current.X, m_current.Y);
    cell = cell.isEmpty() ? QRect(shown.topLeft(), QSize(1, 1)) : cell.intersected(shown);
    // Just below the cell, so that the menu leaves it in sight.
    const QPoint place(std::clamp(cell.left(), shown.left(), shown.right()),
                       std::clamp(cell.bottom() + 1, shown.top(), shown.bottom()));
    return viewport()->mapTo(this, place);
}

void TStringGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Guarded([&] { UpdateScrollBars(); });
}

// The deltas count cells, not pixels, and the fixed cells must stay in place, so the viewport is
// redrawn rather than shifted.
void TStringGrid::scrollContentsBy(int, int) { viewport()->update(); }

void TStringGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // DrawStateOf derives gdFocused from hasFocus, so the current cell, which lies in the
    // selection, must be drawn again.
    InvalidateSelection();
}

void TStringGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    InvalidateSelection();
}
