// TSpoolGrid: drawing of its cells, selection and hint.

#include "spoolgrid.h"

#include "codepage.h"
#include "pagesequences.h"
#include "spooldocument.h"
#include "errorbox.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

// Paints the page shown, decides which cells get a frame, and words the hint of a cell. A repaint
// enters at PaintCells, which hands the whole block to m_cellPainter, or goes cell by cell when a
// cell drawing handler is assigned. Colour builds up in layers: Color, then the tint of a byte or
// of a control sequence, then the frame, then the character. Mouse clicks and ShowFound change
// m_clicked, m_hasFound and m_found, which the next paint reads to choose the frames. The setters
// store their value and invalidate the grid, so that nothing is drawn outside a paint.
const QColor kSelectionFrame(255, 0, 0);

} // namespace

// Without a handler the answer is false and `color` keeps what the caller put in it. A handler has
// to set AShow itself, since it starts out false.
bool TSpoolGrid::DoShowSelection(int ACol, int ARow, QColor& color)
{
    bool show = false;
    if (m_onShowSelection)
        m_onShowSelection(this, ACol, ARow, show, color);
    return show;
}

// The order of the tests matters: a read-only grid frames nothing and does not ask the handler,
// and a selected or found cell gets the red frame before the handler could choose another colour.
bool TSpoolGrid::FrameFor(int col, int row, bool selected, QColor& color)
{
    if (m_readOnly)
        return false;
    // The selection has no red frame until a mouse press sets m_clicked; cells found are framed
    // without one.
    if ((selected && m_clicked) || (m_hasFound && m_found.Contains(col, row))) {
        color = kSelectionFrame;
        return true;
    }
    // A handler that frames a cell without choosing a colour gets black.
    color = Qt::black;
    return DoShowSelection(col, row, color);
}

bool TSpoolGrid::InSequence(int col, int row) const
{
    // The signs are tested before the casts: -1 as an unsigned 64-bit number would become a huge
    // row or column.
    return m_sequenceCells && col >= 0 && row >= 0 &&
           m_sequenceCells->At(static_cast<std::uint64_t>(row), static_cast<std::uint64_t>(col)) != nullptr;
}

// A sequence's tint replaces the byte's own, so a cell gets one tint at most.
void TSpoolGrid::FillBackground(QPainter& painter, const QRect& rect, unsigned char byte, int col, int row) const
{
    painter.fillRect(rect, Color());
    // A zero byte is either a NUL of the text or the blank past the row's end. HoldsByte tells
    // them apart, and reads the row only when the byte is zero. A NUL can take the sequence tint
    // but never a byte tint.
    if ((byte || HoldsByte(col, row)) && InSequence(col, row))
        painter.fillRect(rect, m_sequenceTint);
    else if (byte && m_byteTints && (*m_byteTints)[byte].isValid())
        painter.fillRect(rect, (*m_byteTints)[byte]);
}

// Built anew for each paint, so a change of palette or Color needs no notice here. The look
// carries a pointer into m_byteTints and must not outlive a change of the tints.
TCellLook TSpoolGrid::Look() const
{
    const QColor text = palette().color(QPalette::WindowText);
    return {Color(), text, TCellPainter::DimColor(text, Color()), ByteTints()};
}

void TSpoolGrid::DrawCell(QPainter& painter, int ACol, int ARow, const QRect& Rect, TGridDrawState State)
{
    TStringGrid::DrawCell(painter, ACol, ARow, Rect, State);
    const auto byte = static_cast<unsigned char>(CellByte(ACol, ARow));
    FillBackground(painter, Rect, byte, ACol, ARow);
    QColor frame;
    if (FrameFor(ACol, ARow, State.gdSelected, frame))
        TCellPainter::DrawFrame(painter, Rect, frame);
    // An empty cell ends here with its fill and frame. A NUL held by the row goes on and is drawn
    // as entry 0 of the table.
    if (!byte && !HoldsByte(ACol, ARow))
        return;
    const TByteCharacter& shown = m_byteCharacters[byte];
    const TCellLook look = Look();
    // Clip, font and pen are put back by the restore below, or they would leak into the next cell
    // drawn with this painter.
    painter.save();
    // Intersecting keeps the clip already set on the painter; replacing it would let the character
    // reach outside the area being painted.
    painter.setClipRect(Rect, Qt::IntersectClip);
    painter.setFont(m_canvasFont);
    painter.setPen(shown.dim ? look.dim : look.text);
    // drawText at a point takes the baseline, not the top: a cell at top 40 with an ascent of 12
    // is written at 52.
    painter.drawText(QPoint(Rect.left(), Rect.top() + QFontMetrics(m_canvasFont).ascent()),
                     QString(QChar(shown.character)));
    painter.restore();
}

// With a handler every cell of the block has to be asked about. Without one the work shrinks to
// the overlap of the block with the selection and the cells found.
void TSpoolGrid::CollectFrames(const TGridRect& cells, std::vector<std::pair<TGridCoord, QColor>>& frames)
{
    const TGridRect selection = Selection();
    if (m_onShowSelection) {
        for (int row = cells.Top; row <= cells.Bottom; ++row)
            for (int col = cells.Left; col <= cells.Right; ++col) {
                QColor frame;
                if (FrameFor(col, row, selection.Contains(col, row), frame))
                    frames.emplace_back(TGridCoord{col, row}, frame);
            }
    } else if (!m_readOnly) {
        // Only the selection and the cells found can be framed; a cell that
        // is both is framed once.
        const bool clicked = m_clicked;
        auto frame = [&](const TGridRect& block, bool skipSelection) {
            // The overlap of two rectangles: columns 0 to 79 painted and 70 to 90 selected give 70
            // to 79. When they do not meet, a start lies past its end and the loops below do
            // nothing.
            const TGridRect framed{std::max(cells.Left, block.Left), std::max(cells.Top, block.Top),
                                   std::min(cells.Right, block.Right), std::min(cells.Bottom, block.Bottom)};
            for (int row = framed.Top; row <= framed.Bottom; ++row)
                for (int col = framed.Left; col <= framed.Right; ++col)
                    if (!skipSelection || !selection.Contains(col, row))
                        frames.emplace_back(TGridCoord{col, row}, kSelectionFrame);
        };
        if (clicked)
            frame(selection, false);
        // Selected cells are skipped only if they were framed just above. Before a click they were
        // not, and a found cell inside the selection still needs its frame.
        if (m_hasFound)
            frame(m_found, clicked);
    }
}

void TSpoolGrid::DimFirstColumn(QPainter& painter, const TGridRect& cells, const QRect& firstCell, int rowPitch) const
{
    // Under ASA carriage control, column 1 is control, not text.
    if (cells.Left != 0 || !m_document || !m_document->PageRule().DimsFirstColumn())
        return;
    // Color at alpha 150 of 255 leaves about 41% of what lies beneath, so the character stays
    // readable but faint.
    QColor wash = Color();
    wash.setAlpha(150);
    // The last row adds its height, not a pitch: rows 0 to 2 with pitch 18 and height 17 give 2 *
    // 18 + 17 = 53, ending at the last cell's edge.
    painter.fillRect(QRect(firstCell.left(), firstCell.top(), firstCell.width(),
                           (cells.Bottom - cells.Top) * rowPitch + firstCell.height()),
                     wash);
}

void TSpoolGrid::PaintCells(QPainter& painter, const TGridRect& cells)
{
    // A cell drawing handler paints between a cell's fill and its neighbour's,
    // so with one assigned the cells are drawn one at a time.
    if (OnDrawCell()) {
        TStringGrid::PaintCells(painter, cells);
        return;
    }
    // The first cell and the pitch place all the others, which holds only while the columns of the
    // block share one width and its rows one height.
    const QRect first = CellRect(cells.Left, cells.Top);
    const QRect block = first.united(CellRect(cells.Right, cells.Bottom));
    const QSize pitch(ColPitch(cells.Left), RowPitch(cells.Top));
    // Tiles cover every cell: first the block is filled only for the grid
    // lines between the cells.
    const bool gridLines = pitch != first.size();
    if (gridLines)
        painter.fillRect(block, Color());
    // With a pitch of 9, the cell three columns right of the block's first starts 27 pixels after
    // it.
    auto cellRect = [&](TGridCoord cell) {
        return QRect(first.topLeft() + QPoint((cell.X - cells.Left) * pitch.width(), (cell.Y - cells.Top) * pitch.height()),
                     first.size());
    };
    std::vector<std::pair<TGridCoord, QColor>> frames;
    // Collected once, before either way of painting is chosen, so OnShowSelection is not asked
    // twice about a cell when the tiles are refused.
    CollectFrames(cells, frames);

    const TCellPainter::TGeometry geometry{first.topLeft(), pitch, first.size(), QFontMetrics(m_canvasFont).ascent()};
    const TCellLook look = Look();
    const auto rows = [this](int row, int firstCol, int count) { return RowCells(row, firstCol, count); };
    m_cellPainter.Prepare(painter, m_canvasFont, geometry, m_byteCharacters);
    // False means that no tiles serve this block, and the layers are painted one by one further
    // down.
    if (m_cellPainter.PaintTiles(painter, rows, cells, geometry, look)) {
        DimFirstColumn(painter, cells, first, pitch.height());
        // A tile is a whole cell: a framed cell is painted again, with its
        // character over its frame.
        std::vector<TGridCoord> framed;
        framed.reserve(frames.size());
        // So is a cell of a sequence, in its tint.
        if (m_sequenceCells && !m_sequenceCells->Empty()) {
            for (int row = cells.Top; row <= cells.Bottom; ++row) {
                const std::string_view bytes = RowCells(row, cells.Left, cells.Right - cells.Left + 1);
                // The view stops where the row's bytes do, so blanks past the end get no sequence
                // tint.
                for (std::size_t i = 0; i < bytes.size(); ++i) {
                    const TGridCoord cell{cells.Left + static_cast<int>(i), row};
                    if (InSequence(cell.X, cell.Y)) {
                        painter.fillRect(cellRect(cell), m_sequenceTint);
                        framed.push_back(cell);
                    }
                }
            }
        }
        for (const auto& [cell, color] : frames) {
            const QRect rect = cellRect(cell);
            // This fill wipes out the tile's character as well, so the cell must also go into
            // `framed`, or it would stay without text.
            FillBackground(painter, rect, static_cast<unsigned char>(CellByte(cell.X, cell.Y)), cell.X, cell.Y);
            TCellPainter::DrawFrame(painter, rect, color);
            framed.push_back(cell);
        }
        m_cellPainter.PaintText(painter, rows, framed, cells, geometry, look);
        return;
    }

    // With grid lines the block was already filled above; either way it is filled once before the
    // tints.
    if (!gridLines)
        painter.fillRect(block, Color());
    if (m_byteTints) {
        const int count = cells.Right - cells.Left + 1;
        for (int row = cells.Top; row <= cells.Bottom; ++row) {
            const std::string_view bytes = RowCells(row, cells.Left, count);
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                // Char may be signed: without the cast, byte 0xE9 would index the table at -23.
                const QColor& tint = (*m_byteTints)[static_cast<unsigned char>(bytes[i])];
                if (bytes[i] && tint.isValid())
                    painter.fillRect(cellRect({cells.Left + static_cast<int>(i), row}), tint);
            }
        }
    }
    // Painted after the byte tints, so that the sequence's colour lies on top.
    if (m_sequenceCells && !m_sequenceCells->Empty()) {
        for (int row = cells.Top; row <= cells.Bottom; ++row) {
            const std::string_view bytes = RowCells(row, cells.Left, cells.Right - cells.Left + 1);
            for (std::size_t i = 0; i < bytes.size(); ++i)
                if (InSequence(cells.Left + static_cast<int>(i), row))
                    painter.fillRect(cellRect({cells.Left + static_cast<int>(i), row}), m_sequenceTint);
        }
    }
    // Frames go over the tints and under the characters, the order DrawCell follows.
    for (const auto& [cell, color] : frames)
        TCellPainter::DrawFrame(painter, cellRect(cell), color);
    m_cellPainter.PaintText(painter, rows, cells, geometry, look);
    DimFirstColumn(painter, cells, first, pitch.height());
}

void TSpoolGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    // Any press, whatever its button, ends the frame of the cells found.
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
        // Fixed cells cannot become current, and a click inside the selection leaves it whole, so
        // that a menu can act on all of it.
        if (cell.X >= FixedCols() && cell.Y >= FixedRows() && !Selection().Contains(cell.X, cell.Y))
            MoveCurrent(cell.X, cell.Y);
    }
    m_clicked = true;
}

// Positions outside the grid are pulled to its nearest cell. The grid needs at least one row and
// one column, since std::clamp requires a lower bound no greater than the upper.
void TSpoolGrid::ShowFound(int col, int row, int length)
{
    row = std::clamp(row, 0, RowCount() - 1);
    col = std::clamp(col, 0, ColCount() - 1);
    // Summed as long long, because col + length could overflow an int. In 80 columns, a match of
    // 10 from column 75 would end at 84 and is cut to 79; a length of 0 still frames one cell.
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
    // Written even when the answer is false, and then it may hold an earlier match: callers must
    // test the result first.
    cells = m_found;
    return m_hasFound;
}

void TSpoolGrid::SetEditText(int ACol, int ARow, std::string_view value) { TStringGrid::SetEditText(ACol, ARow, value); }

// Each column gives exactly one character, so `text` is `length` long and its character i belongs
// to column col + i. A NUL in the text becomes a space too, and rows below the top one are
// ignored.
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

// The code is given in decimal and in two upper-case hexadecimal digits: byte 10 reads "codice 10
// (0x0A)".
QString TSpoolGrid::Hint(int col, int row) const
{
    const auto byte = static_cast<unsigned char>(CellByte(col, row));
    if (!byte && !HoldsByte(col, row))
        return {};
    // A cell of a sequence is named by that sequence alone; its character and code are not given.
    if (const std::string* name = m_sequenceCells && col >= 0 && row >= 0
                                      ? m_sequenceCells->At(static_cast<std::uint64_t>(row), static_cast<std::uint64_t>(col))
                                      : nullptr) {
        const std::string_view language = SequenceSetTitle(m_sequenceCells->Set());
        return QStringLiteral("Sequenza %1: %2")
            .arg(QString::fromUtf8(language.data(), static_cast<qsizetype>(language.size())),
                 QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size())));
    }
    // A space is named "␠": a blank in the hint would hide it.
    const QChar named = byte == ' ' ? QChar(TCodePage::kSpaceSymbol) : QChar(m_byteCharacters[byte].character);
    // One pass over the pattern, so that a "%" character is not taken for a placeholder.
    return QStringLiteral("Carattere: %1 — codice %2 (0x%3)")
        .arg(QString(named), QString::number(byte),
             QString::number(byte, 16).toUpper().rightJustified(2, u'0'));
}

// The painter needs no notice, since PaintCells passes it this table at every paint.
void TSpoolGrid::SetByteCharacters(const TByteCharacters& characters)
{
    m_byteCharacters = characters;
    InvalidateGrid();
}

void TSpoolGrid::SetByteTints(const TByteTints& tints)
{
    m_byteTints = tints;
    InvalidateGrid();
}

// The cells are looked up by row and column of the page, so they must belong to the page shown. A
// null pointer means no sequences.
void TSpoolGrid::SetSequenceCells(std::shared_ptr<const TPageSequences> cells, const QColor& tint)
{
    m_sequenceCells = std::move(cells);
    m_sequenceTint = tint;
    InvalidateGrid();
}

void TSpoolGrid::ClearSequenceCells()
{
    // Nothing to clear means nothing to repaint.
    if (!m_sequenceCells)
        return;
    m_sequenceCells.reset();
    InvalidateGrid();
}

void TSpoolGrid::ClearByteTints()
{
    // A pointer taken earlier from ByteTints() is no longer valid after this.
    m_byteTints.reset();
    InvalidateGrid();
}

void TSpoolGrid::ShowHintAt(const QPoint& pos, const QPoint& globalPos)
{
    const TGridCoord cell = MouseCoord(pos);
    const QString hint = m_showHint && cell.X >= 0 ? Hint(cell.X, cell.Y) : QString();
    // Reached with hints off, outside the cells or over an empty cell: the hint of the cell just
    // left must not linger.
    if (hint.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // Tied to the cell, so that the hint follows the pointer to the next one.
    QToolTip::showText(globalPos, hint, viewport(), CellRect(cell.X, cell.Y));
}

bool TSpoolGrid::viewportEvent(QEvent* event)
{
    // The event still goes on to the base class below; only tooltips are kept from it.
    if (event->type() == QEvent::Show) {
        // Looking up the glyphs of 255 bytes takes milliseconds: done when the
        // grid appears, the first page chosen does not wait for it.
        const QFontMetrics metrics(font());
        const QSize cell(metrics.horizontalAdvance(QLatin1Char('W')), metrics.height());
        Guarded([&] {
            m_cellPainter.PrepareGlyphs(font(), cell, metrics.ascent(), m_byteCharacters,
                                        viewport()->devicePixelRatioF());
        });
    }
    if (event->type() != QEvent::ToolTip)
        return TStringGrid::viewportEvent(event);
    // Qt delivers a ToolTip event as a QHelpEvent, so the cast needs no check.
    const auto* help = static_cast<QHelpEvent*>(event);
    Guarded([&] { ShowHintAt(help->pos(), help->globalPos()); });
    return true;
}
