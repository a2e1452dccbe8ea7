// TSpoolGrid: drawing of its cells, selection and hint.

#include "spoolgrid.h"

#include "cellsymbol.h"
#include "cp1252.h"
#include "errorbox.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

const QColor kSelectionFrame(255, 0, 0);

} // namespace

bool TSpoolGrid::DoShowSelection(int ACol, int ARow, QColor& color)
{
    bool show = false;
    if (m_onShowSelection)
        m_onShowSelection(this, ACol, ARow, show, color);
    return show;
}

bool TSpoolGrid::FrameFor(int col, int row, bool selected, QColor& color)
{
    if (m_readOnly)
        return false;
    if ((selected && FClicked) || (m_hasFound && m_found.Contains(col, row))) {
        color = kSelectionFrame;
        return true;
    }
    // A handler that frames a cell without choosing a colour gets black.
    color = Qt::black;
    return DoShowSelection(col, row, color);
}

void TSpoolGrid::DrawCell(QPainter& painter, int ACol, int ARow, const QRect& Rect, TGridDrawState State)
{
    TStringGrid::DrawCell(painter, ACol, ARow, Rect, State);
    painter.fillRect(Rect, Color());
    QColor frame;
    if (FrameFor(ACol, ARow, State.gdSelected, frame))
        TCellPainter::DrawFrame(painter, Rect, frame);
    const auto byte = static_cast<unsigned char>(CellByte(ACol, ARow));
    if (!byte)
        return;
    const QColor text = palette().color(QPalette::WindowText);
    painter.save();
    painter.setClipRect(Rect, Qt::IntersectClip);
    painter.setFont(m_canvasFont);
    painter.setPen(HasVisibleGlyph(byte) ? text : TCellPainter::DimColor(text, Color()));
    painter.drawText(QPoint(Rect.left(), Rect.top() + QFontMetrics(m_canvasFont).ascent()),
                     QString(CellSymbol(byte)));
    painter.restore();
}

void TSpoolGrid::PaintCells(QPainter& painter, const TGridRect& cells)
{
    // A cell drawing handler paints between a cell's fill and its neighbour's,
    // so with one assigned the cells are drawn one at a time.
    if (OnDrawCell()) {
        TStringGrid::PaintCells(painter, cells);
        return;
    }
    const QRect first = CellRect(cells.Left, cells.Top);
    painter.fillRect(first.united(CellRect(cells.Right, cells.Bottom)), Color());

    const QSize pitch(ColPitch(cells.Left), RowPitch(cells.Top));
    auto cellRect = [&](int col, int row) {
        return QRect(first.topLeft() + QPoint((col - cells.Left) * pitch.width(), (row - cells.Top) * pitch.height()),
                     first.size());
    };
    const TGridRect selection = Selection();
    if (m_onShowSelection) {
        for (int row = cells.Top; row <= cells.Bottom; ++row)
            for (int col = cells.Left; col <= cells.Right; ++col) {
                QColor frame;
                if (FrameFor(col, row, selection.Contains(col, row), frame))
                    TCellPainter::DrawFrame(painter, cellRect(col, row), frame);
            }
    } else if (!m_readOnly) {
        // Only the selection and the cells found can be framed.
        auto frame = [&](const TGridRect& block) {
            const TGridRect framed{std::max(cells.Left, block.Left), std::max(cells.Top, block.Top),
                                   std::min(cells.Right, block.Right), std::min(cells.Bottom, block.Bottom)};
            for (int row = framed.Top; row <= framed.Bottom; ++row)
                for (int col = framed.Left; col <= framed.Right; ++col)
                    TCellPainter::DrawFrame(painter, cellRect(col, row), kSelectionFrame);
        };
        if (FClicked)
            frame(selection);
        if (m_hasFound)
            frame(m_found);
    }

    const QColor text = palette().color(QPalette::WindowText);
    const TCellPainter::TGeometry geometry{first.topLeft(), pitch, first.size(), QFontMetrics(m_canvasFont).ascent()};
    m_cellPainter.PaintText(painter, [this](int row, int firstCol, int count) { return RowCells(row, firstCol, count); }, cells, geometry, m_canvasFont, text,
                            TCellPainter::DimColor(text, Color()));
}

void TSpoolGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (m_hasFound) {
        m_hasFound = false;
        InvalidateGrid();
    }
    TStringGrid::MouseDown(button, shift, x, y);
    // As in a spreadsheet, a right click on a cell outside the selection
    // selects that cell first: the popup menu then acts on what is under
    // the pointer.
    if (button == Qt::RightButton) {
        const TGridCoord cell = MouseCoord(QPoint(x, y));
        if (cell.X >= FixedCols() && cell.Y >= FixedRows() && !Selection().Contains(cell.X, cell.Y))
            MoveCurrent(cell.X, cell.Y);
    }
    FClicked = true;
}

void TSpoolGrid::ShowFound(int col, int row, int length)
{
    row = std::clamp(row, 0, RowCount() - 1);
    col = std::clamp(col, 0, ColCount() - 1);
    const int last = static_cast<int>(std::clamp<long long>(static_cast<long long>(col) + length - 1, col,
                                                            ColCount() - 1));
    m_found = {col, row, last, row};
    m_hasFound = true;
    // The last cell first, then the first: the whole run comes into view
    // when it fits, and its start always does.
    MoveCurrent(last, row);
    MoveCurrent(col, row);
    InvalidateGrid();
}

bool TSpoolGrid::Found(TGridRect& cells) const
{
    cells = m_found;
    return m_hasFound;
}

void TSpoolGrid::SetEditText(int ACol, int ARow, std::string_view value) { TStringGrid::SetEditText(ACol, ARow, value); }

void TSpoolGrid::GetSelectedText(int& row, int& col, int& length, std::string& text) const
{
    text.clear();
    const TGridRect s = Selection();
    for (int c = s.Left; c <= s.Right; ++c) {
        const char byte = CellByte(c, s.Top);
        text.push_back(byte ? byte : ' ');
    }
    row = s.Top;
    col = s.Left;
    length = s.Right - s.Left + 1;
}

QString TSpoolGrid::Hint(int col, int row) const
{
    const auto byte = static_cast<unsigned char>(CellByte(col, row));
    if (!byte)
        return {};
    // One pass over the pattern, so that a "%" character is not taken for a placeholder.
    return QStringLiteral("Carattere: %1 — codice %2 (0x%3)")
        .arg(QString(CellSymbol(byte)), QString::number(byte),
             QString::number(byte, 16).toUpper().rightJustified(2, u'0'));
}

void TSpoolGrid::ShowHintAt(const QPoint& pos, const QPoint& globalPos)
{
    const TGridCoord cell = MouseCoord(pos);
    const QString hint = m_showHint && cell.X >= 0 ? Hint(cell.X, cell.Y) : QString();
    if (hint.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // Tied to the cell, so that the hint follows the pointer to the next one.
    QToolTip::showText(globalPos, hint, viewport(), CellRect(cell.X, cell.Y));
}

bool TSpoolGrid::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return TStringGrid::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    Guarded([&] { ShowHintAt(help->pos(), help->globalPos()); });
    return true;
}
