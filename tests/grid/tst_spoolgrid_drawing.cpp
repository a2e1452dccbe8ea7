/*
 * These tests check what the grid puts on screen by loading a small page into a shown grid, acting
 * on it, taking an image and comparing the pixels of chosen cells with expected colours. Frames
 * come from three sources: a mouse selection, a found run and the selection handler, and the tests
 * fix which one wins. The grid can paint in blocks or cell by cell, and assigning a cell drawing
 * handler switches it to the second way. The block image therefore has to be taken before that
 * handler is set. The last tests cover the hover hints and how a failing paint is reported.
 */
#include "cellpainter.h"
#include "errorbox.h"
#include "errors.h"
#include "spooldocument.h"
#include "shownspoolgrid.h"
#include "../operatorboxrecorder.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

// Row 0: "A", a space, "B"; row 1: "x", ESC, "é", three spaces, "y", a soft hyphen; row 2
// empty. Frames are read on spaces and empty cells, where no glyph covers them.
TStringList SmallPage() { return TStringList{"A B", "x\x1B\xE9   y\xAD", ""}; }

// Every byte from 0x01 to 0xFF, sixteen to a row.
TStringList AllBytes()
{
    // Byte b lands at column (b - 1) % 16 of row (b - 1) / 16, so 0x41 is at column 0 of row 4.
    TStringList lines;
    std::string line;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int b = 1; b < 256; ++b) {
        line.push_back(static_cast<char>(b));
        if (line.size() == 16) {
            lines.Add(line);
            line.clear();
        }
    }
    // 255 bytes fill fifteen rows of sixteen and leave 0xF1 to 0xFF, fifteen bytes, which the loop
    // never adds itself.
    lines.Add(line);
    return lines;
}

// A cell position with equality, so that two whole lists of visited cells can be compared with one
// ==, order included.
struct TCellAt {
    int col;
    int row;
    bool operator==(const TCellAt&) const = default;
};

} // namespace

Q_DECLARE_METATYPE(Qt::MouseButton)

class TestSpoolGridDrawing : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and again before every data row, so error boxes
    // recorded by one row never count in the next.
    void init() { m_boxes = std::make_unique<TOperatorBoxRecorder>(); }
    void cleanup() { m_boxes.reset(); }

    void frames_data();
    void frames();
    void foundCellsFramedUntilAClick_data();
    void foundCellsFramedUntilAClick();
    void foundCellsScrolledIntoView();
    void handlerAskedForEveryRepaintedCellNotFramedRed_data();
    void handlerAskedForEveryRepaintedCellNotFramedRed();
    void characterAtTheCorner();
    void glyphClippedToItsCell();
    void controlByteShownAsDimmerSymbol();
    void asaControlColumnShownDim();
    void blockPaintingMatchesCellByCell_data();
    void blockPaintingMatchesCellByCell();
    void blockPaintingMatchesCellByCellOnEveryDevice_data();
    void blockPaintingMatchesCellByCellOnEveryDevice();
    void hint_data();
    void hint();
    void hintShownOnHover();
    void paintFailureReportedOnceAfterThePaint();

private:
    // Holds a recorder only between init and cleanup, and is null outside a running test.
    std::unique_ptr<TOperatorBoxRecorder> m_boxes;
};

// The current cell is (1,0), a space. Handlers answer the same for every cell.
void TestSpoolGridDrawing::frames_data()
{
    QTest::addColumn<int>("button"); // 0: no press
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("handler");
    QTest::addColumn<bool>("handlerShows");
    QTest::addColumn<QColor>("selectedFrame"); // invalid: no frame
    QTest::addColumn<QColor>("otherFrame");

    // A default QColor is invalid, and the check in frames() reads an invalid colour as "the cell
    // must be plain background".
    const QColor none;
    const QColor blue(0, 0, 255);
    QTest::newRow("no press looks like every cell") << 0 << false << false << false << none << none;
    QTest::newRow("left press frames the selection") << int(Qt::LeftButton) << false << false << false << kRed << none;
    QTest::newRow("right press frames the selection") << int(Qt::RightButton) << false << false << false << kRed << none;
    QTest::newRow("read only frames nothing") << int(Qt::LeftButton) << true << false << false << none << none;
    QTest::newRow("handler frames before a press") << 0 << false << true << true << blue << blue;
    // The press turns only the selected cell red, while the other cells keep the blue the handler
    // asks for.
    QTest::newRow("red wins over the handler") << int(Qt::LeftButton) << false << true << true << kRed << blue;
    // The handler sets blue but answers false, so a colour alone must not produce a frame. The red
    // here comes from the press.
    QTest::newRow("handler colour without AShow") << int(Qt::LeftButton) << false << true << false << kRed << none;
    QTest::newRow("read only silences the handler") << int(Qt::LeftButton) << true << true << true << none << none;
}

// Reads three glyphless cells, one selected and two not, and expects in each either a complete
// frame of one colour or nothing but background.
void TestSpoolGridDrawing::frames()
{
    QFETCH(int, button);
    QFETCH(bool, readOnly);
    QFETCH(bool, handler);
    QFETCH(bool, handlerShows);
    QFETCH(QColor, selectedFrame);
    QFETCH(QColor, otherFrame);

    TShownGrid shown(SmallPage());
    TSpoolGrid& grid = shown.grid;
    // Puts the current cell where the press will land, so rows with and without a press have the
    // same selection and differ only in the press itself.
    grid.MoveCurrent(1, 0);
    // Counts the calls, because the image cannot tell a handler that was never asked from one
    // whose answer was ignored.
    int asked = 0;
    if (handler)
        grid.SetOnShowSelection([&](TSpoolGrid* sender, int, int, bool& show, QColor& color) {
            QCOMPARE(sender, &grid);
            ++asked;
            // The colour is set whatever the answer is, so the rows where the handler declines
            // still offer the grid a colour it must not use.
            color = QColor(0, 0, 255);
            show = handlerShows;
        });
    // Read-only is set before the press, so the press itself already falls on a read-only grid.
    // The current cell is expected at (1,0) all the same.
    grid.SetReadOnly(readOnly);
    if (button)
        shown.Press(static_cast<Qt::MouseButton>(button), 1, 0);
    QCOMPARE(grid.CurrentCell(), (TGridCoord{1, 0}));
    grid.clearFocus(); // the frame does not depend on the keyboard focus

    const QImage image = shown.Shot();
    // Works only on cells without a glyph, since one pixel of ink would break the all-background
    // case.
    auto check = [&](int col, int row, const QColor& frame) {
        const QRect cell = shown.Cell(col, row);
        return frame.isValid() ? Framed(image, cell, frame) : AllOf(image, cell, kBackground);
    };
    QVERIFY(check(1, 0, selectedFrame));
    QVERIFY(check(2, 2, otherFrame)); // an empty cell beyond its row's text
    QVERIFY(check(4, 1, otherFrame)); // a space
    if (readOnly)
        QCOMPARE(asked, 0);
}

void TestSpoolGridDrawing::foundCellsFramedUntilAClick_data()
{
    QTest::addColumn<bool>("handler");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("painted by blocks") << false << false;
    QTest::newRow("a selection handler assigned") << true << false;
    QTest::newRow("read-only grid: no frames") << false << true;
}

// Follows one found run through its life: framed when shown, dropped by a click, shown again, then
// dropped by a page change.
void TestSpoolGridDrawing::foundCellsFramedUntilAClick()
{
    QFETCH(bool, handler);
    QFETCH(bool, readOnly);
    TShownGrid shown(SmallPage());
    TSpoolGrid& grid = shown.grid;
    grid.SetReadOnly(readOnly);
    // This handler refuses a frame for every cell it is asked about, so any red that appears must
    // come from the found run.
    if (handler)
        grid.SetOnShowSelection([](TSpoolGrid*, int, int, bool& show, QColor&) { show = false; });
    // The three spaces of row 1.
    grid.ShowFound(3, 1, 3);
    QCOMPARE(grid.CurrentCell(), (TGridCoord{3, 1}));
    // The run starts at column 3 and is 3 long, so columns 3 to 5 must carry the frame. The two
    // blank cells checked after the loop lie outside it and must stay plain.
    QImage image = shown.Shot();
    for (int col = 3; col <= 5; ++col)
        QVERIFY(readOnly ? AllOf(image, shown.Cell(col, 1), kBackground) : Framed(image, shown.Cell(col, 1), kRed));
    QVERIFY(AllOf(image, shown.Cell(2, 2), kBackground));
    QVERIFY(AllOf(image, shown.Cell(1, 0), kBackground));

    // A click frames what it selects, and the found cells no longer.
    shown.Press(Qt::LeftButton, 1, 0);
    // Found() both tells whether a run is remembered and fills this rectangle. The pixels alone
    // would not do, because on the read-only grid they are plain from the start.
    TGridRect found;
    QVERIFY(!grid.Found(found));
    image = shown.Shot();
    QVERIFY(AllOf(image, shown.Cell(4, 1), kBackground));

    // A new page drops the frame too.
    grid.ShowFound(4, 1, 1);
    // This holds in the read-only row as well: the grid remembers the run even where it draws no
    // frame for it.
    QVERIFY(grid.Found(found));
    // Asking for page 1 again is enough to forget the run; the page number does not have to
    // change.
    grid.ShowPage(1);
    QVERIFY(!grid.Found(found));
}

// Checks that showing a run scrolls to it, first with a run that fits the view and then with one
// that does not.
void TestSpoolGridDrawing::foundCellsScrolledIntoView()
{
    TStringList lines;
    for (int i = 0; i < 200; ++i)
        lines.Add(std::string(300, '.'));
    TShownGrid shown(lines);
    TSpoolGrid& grid = shown.grid;
    grid.ShowFound(250, 150, 8);
    // The run covers columns 250 to 257, and both ends are tested, because scrolling only to its
    // start could leave the tail outside the view.
    const QRect view = grid.viewport()->rect();
    QVERIFY(view.contains(grid.CellRect(250, 150)));
    QVERIFY(view.contains(grid.CellRect(257, 150)));
    // A run too wide for the view shows its start.
    grid.ShowFound(10, 5, 280);
    QVERIFY(view.contains(grid.CellRect(10, 5)));
    TGridRect found;
    QVERIFY(grid.Found(found));
    // The remembered range keeps its full length, with the inclusive end 10 + 280 - 1 = 289,
    // although only its start was brought into view.
    QCOMPARE(found, (TGridRect{10, 5, 289, 5}));
}

// Each row: how the grid is prepared, and the cells that are framed in red
// (so never asked about).
void TestSpoolGridDrawing::handlerAskedForEveryRepaintedCellNotFramedRed_data()
{
    QTest::addColumn<bool>("press");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QRect>("red"); // in cells; empty for none

    QTest::newRow("before a press the selection is asked too") << false << false << QRect();
    // The rectangle is column, row, width and height: columns 1 to 3 of rows 0 and 1, the same
    // range that the two presses select.
    QTest::newRow("after a press the selection is not asked") << true << false << QRect(1, 0, 3, 2);
    QTest::newRow("read only asks nothing") << true << true << QRect();
}

// Records every question the grid asks during one paint and compares the list with a row by row
// walk over all cells, so a missed, repeated or reordered cell fails.
void TestSpoolGridDrawing::handlerAskedForEveryRepaintedCellNotFramedRed()
{
    QFETCH(bool, press);
    QFETCH(bool, readOnly);
    QFETCH(QRect, red);

    TShownGrid shown(SmallPage());
    TSpoolGrid& grid = shown.grid;
    // Both branches select the same range, from (1,0) to (3,1). Only the mouse turns the red
    // frames on, so after moving by code the selected cells must still be asked about.
    if (press) {
        shown.Press(Qt::LeftButton, 1, 0);
        shown.Press(Qt::LeftButton, 3, 1, Qt::ShiftModifier);
    } else {
        grid.MoveCurrent(1, 0);
        grid.MoveCurrent(3, 1, true);
    }
    // Read-only is set after the selection is made, so the range exists but is neither framed nor
    // asked about.
    grid.SetReadOnly(readOnly);
    std::vector<TCellAt> asked;
    grid.SetOnShowSelection([&](TSpoolGrid*, int col, int row, bool&, QColor&) { asked.push_back({col, row}); });

    shown.Shot();
    std::vector<TCellAt> expected;
    // An empty red rectangle contains no cell, so in the row without a press the whole grid is
    // expected.
    if (!readOnly)
        for (int row = 0; row < grid.RowCount(); ++row)
            for (int col = 0; col < grid.ColCount(); ++col)
                if (!red.contains(col, row))
                    expected.push_back({col, row});
    // Keeps the comparison meaningful: with a grid of no cells, both lists would be empty and
    // equal.
    QVERIFY(expected.size() > 10 || readOnly);
    QVERIFY(asked == expected);

    // Cell by cell (a cell drawing handler makes the grid draw so) asks the same, in the same order.
    asked.clear();
    grid.SetOnDrawCell([](TStringGrid*, int, int, const QRect&, TGridDrawState) {});
    shown.Shot();
    QVERIFY(asked == expected);
}

void TestSpoolGridDrawing::characterAtTheCorner()
{
    // A large pixel size makes an offset of a pixel or two stand out clearly from rounding.
    TShownGrid shown(TStringList{"X"}, QStringLiteral("DejaVu Sans Mono"), 28);
    const QRect cell = shown.Cell(0, 0);
    const QRect ink = InkBox(shown.Shot(), cell);
    QVERIFY(!ink.isEmpty());
    // The metrics come from the grid's own font, so the expected place follows whatever font was
    // really loaded for the requested family.
    const QFontMetrics metrics(shown.grid.font());
    // Where the glyph lies when its origin is the cell's corner, baseline one ascent below.
    const QRect glyph = metrics.boundingRect(QLatin1Char('X')).translated(cell.left(), cell.top() + metrics.ascent());
    // One pixel of slack allows for rounding and smoothed edges; a glyph centred in its cell or
    // shifted by a margin would miss by more.
    QVERIFY2(std::abs(ink.left() - glyph.left()) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(ink.left()).arg(glyph.left())));
    QVERIFY2(std::abs(ink.top() - glyph.top()) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(ink.top()).arg(glyph.top())));
    QVERIFY(cell.contains(ink));
}

// Makes the cells smaller than the glyphs on purpose and checks that neither way of painting lets
// ink cross a cell's border.
void TestSpoolGridDrawing::glyphClippedToItsCell()
{
    // "W" written in cells far too small for it; its neighbours stay clean.
    TShownGrid shown(TStringList{"W", "", "W"}, QStringLiteral("DejaVu Sans Mono"), 28);
    TSpoolGrid& grid = shown.grid;
    // The page's text is one column wide, so two empty columns are added to give the glyphs
    // neighbours they could spill into.
    grid.SetColCount(3);
    grid.SetDefaultColWidth(6);
    grid.SetDefaultRowHeight(9);
    // The first pass paints in blocks. The second assigns the drawing handler, which stays
    // assigned, so the order of the two values matters.
    for (bool cellByCell : {false, true}) {
        if (cellByCell)
            grid.SetOnDrawCell([](TStringGrid*, int, int, const QRect&, TGridDrawState) {});
        const QImage image = shown.Shot();
        QVERIFY(!InkBox(image, shown.Cell(0, 0)).isEmpty());
        QVERIFY(!InkBox(image, shown.Cell(0, 2)).isEmpty());
        QVERIFY(AllOf(image, shown.Cell(1, 0), kBackground));
        QVERIFY(AllOf(image, shown.Cell(0, 1), kBackground));
        QVERIFY(AllOf(image, shown.Cell(1, 1), kBackground));
        // QRect::topRight() is the last pixel inside the cell, so adding 1 to x gives the first
        // pixel to the right of the last column. Ink must not reach the area beyond the grid
        // either.
        QVERIFY(AllOf(image, QRect(shown.Cell(2, 2).topRight() + QPoint(1, 0), QSize(40, 40)), kBackground));
    }
}

void TestSpoolGridDrawing::controlByteShownAsDimmerSymbol()
{
    TShownGrid shown(TStringList{"H\x1B"}, QStringLiteral("DejaVu Sans Mono"), 28);
    const QImage image = shown.Shot();
    // Finds the lowest grey value in an area. At this font size the strokes are thick enough to
    // hold fully covered pixels, so the result is the ink colour itself and not a smoothed edge.
    auto darkest = [&](const QRect& area) {
        int best = 255;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                best = std::min(best, qGray(image.pixel(x, y)));
        return best;
    };
    const int letter = darkest(shown.Cell(0, 0));
    const int symbol = darkest(shown.Cell(1, 0));
    QCOMPARE(letter, qGray(kInk.rgb()));
    // The symbol must lie at least 40 grey levels away from both ends: darker than the background
    // so it can be seen, lighter than a letter so it reads as dim.
    QVERIFY2(symbol < qGray(kBackground.rgb()) - 40, "the symbol is visible");
    QVERIFY2(symbol > letter + 40, "the symbol is dimmer than a letter");

    // How a byte is shown never changes the byte.
    shown.grid.MoveCurrent(1, 0);
    // The selection is the single cell (1,0), so the text returned is that one byte, and it must
    // be the escape byte and not the symbol drawn for it.
    int row, col, length;
    std::string text;
    shown.grid.GetSelectedText(row, col, length, text);
    QCOMPARE(text, std::string("\x1B"));
}

// Under ASA carriage control the first column is control: its "1" is drawn
// dimmer than the same "1" in the text; by the default rule it is not.
void TestSpoolGridDrawing::asaControlColumnShownDim()
{
    TShownGrid shown(TStringList{"11"}, QStringLiteral("DejaVu Sans Mono"), 28);
    // Takes the image as a parameter because it measures two shots, one before and one after the
    // page rule changes.
    auto darkest = [&](const QImage& image, const QRect& area) {
        int best = 255;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                best = std::min(best, qGray(image.pixel(x, y)));
        return best;
    };
    QImage image = shown.Shot();
    // Equal greys here show that a later difference comes from the page rule and not from the
    // column.
    QCOMPARE(darkest(image, shown.Cell(0, 0)), darkest(image, shown.Cell(1, 0)));

    // LoadSpool leaves the old cells in place, so ShowPage has to follow before the new shot. The
    // "1" opens the page and the "0" does not start another, so both lines share page 1.
    shown.grid.LoadSpool(TSpoolDocument::FromLines(TStringList{"11", "01"}, TPageRule(TPageBreak::Asa)), 66);
    shown.grid.ShowPage(1);
    image = shown.Shot();
    const int text = darkest(image, shown.Cell(1, 0));
    QCOMPARE(text, qGray(kInk.rgb()));
    // Row 0 tests a control character that starts a page and row 1 one that does not; both have to
    // be dim.
    for (int row = 0; row < 2; ++row) {
        const int control = darkest(image, shown.Cell(0, row));
        QVERIFY2(control < qGray(kBackground.rgb()) - 40, "the control is visible");
        QVERIFY2(control > text + 40, "the control is dimmer than the text");
    }
}

// Each row: a font, a viewport and a scroll position. Both ways of painting
// give the same pixels for every byte, a red-framed range and cells framed by
// a handler, and every byte but the blanks leaves ink.
void TestSpoolGridDrawing::blockPaintingMatchesCellByCell_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<QPoint>("scroll");

    const QSize whole(260, 340);
    QTest::newRow("Liberation Mono 11") << QStringLiteral("Liberation Mono") << 11 << whole << QPoint();
    QTest::newRow("DejaVu Sans Mono 13") << QStringLiteral("DejaVu Sans Mono") << 13 << whole << QPoint();
    QTest::newRow("Courier New 15") << QStringLiteral("Courier New") << 15 << whole << QPoint();
    // The small viewport leaves room to scroll and cuts cells at its edges. The scroll position
    // counts cells, here 3 columns and 5 rows.
    QTest::newRow("Courier New 15, scrolled") << QStringLiteral("Courier New") << 15 << QSize(100, 120) << QPoint(3, 5);
    // With a proportional font the glyph widths differ while the cells do not, so a block drawn as
    // plain running text would drift away from the cell borders.
    QTest::newRow("proportional Liberation Sans 14") << QStringLiteral("Liberation Sans") << 14 << whole << QPoint();
}

void TestSpoolGridDrawing::blockPaintingMatchesCellByCell()
{
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(QSize, viewport);
    QFETCH(QPoint, scroll);

    TShownGrid shown(AllBytes(), family, pixelSize, viewport);
    TSpoolGrid& grid = shown.grid;
    // Selects columns 2 to 6 of rows 1 to 4. Some of these cells also meet the handler's
    // condition, such as (2,1) with 2 + 1 = 3, so the clash between red and green is compared too.
    shown.Press(Qt::LeftButton, 2, 1);
    shown.Press(Qt::LeftButton, 6, 4, Qt::ShiftModifier);
    grid.SetOnShowSelection([](TSpoolGrid*, int col, int row, bool& show, QColor& color) {
        show = (col + row) % 3 == 0;
        color = QColor(0, 160, 0);
    });
    grid.horizontalScrollBar()->setValue(scroll.x());
    grid.verticalScrollBar()->setValue(scroll.y());
    // A scroll bar limits its value to its range, so this confirms that the grid really moved and
    // the scrolled row does not repeat the unscrolled case.
    QCOMPARE(grid.LeftCol(), scroll.x());

    const QImage block = shown.Shot();
    grid.SetOnDrawCell([](TStringGrid*, int, int, const QRect&, TGridDrawState) {});
    const QImage cellByCell = shown.Shot();
    QCOMPARE(block.size(), cellByCell.size());
    for (int row = grid.TopRow(); row < grid.RowCount(); ++row)
        for (int col = grid.LeftCol(); col < grid.ColCount(); ++col) {
            // Trims the cell to the image. A cell outside the view becomes empty and is skipped,
            // and one cut by the edge is compared by its visible part.
            const QRect cell = shown.Cell(col, row) & block.rect();
            if (cell.isEmpty())
                continue;
            // Without the cast a byte above 0x7F is negative where char is signed, and the test
            // against 0xA0 below would never match.
            const auto byte = static_cast<unsigned char>(grid.CellByte(col, row));
            const QString where = QStringLiteral("cell %1,%2 (byte 0x%3)").arg(col).arg(row).arg(byte, 2, 16, QLatin1Char('0'));
            // Comparing cell by cell first names the byte that differs; the comparison of whole
            // images at the end also covers the area outside the cells.
            if (block.copy(cell) != cellByCell.copy(cell))
                QFAIL(qPrintable(where + QStringLiteral(" differs")));
            const bool blank = byte == 0 || byte == 0x20 || byte == 0xA0;
            const bool framed = grid.Selection().Contains(col, row) || (col + row) % 3 == 0;
            const bool whole = cell == shown.Cell(col, row);
            // Framed cells are left out because a frame could count as ink, and cut cells because
            // their glyph may lie in the hidden part. The inequality catches both errors: a blank
            // with ink and a character without any.
            if (whole && !framed && blank != InkBox(block, cell).isEmpty())
                QFAIL(qPrintable(where + (blank ? QStringLiteral(" shows ink") : QStringLiteral(" shows nothing"))));
        }
    QVERIFY(block == cellByCell);
}

// Each row: the pixel format and scale of the device painted on, and whether
// the block reaches it as images of whole cells. Both ways of painting give
// the same pixels there, with a table of characters of its own, and frames
// and byte tints (one translucent). At a fractional scale neighbouring cells
// share a row or column of device pixels, owned by whichever cell is painted
// last; there only the characters compare.
void TestSpoolGridDrawing::blockPaintingMatchesCellByCellOnEveryDevice_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("tiles");
    QTest::addColumn<bool>("fills");
    QTest::addColumn<bool>("gridLines");

    QTest::newRow("RGB32") << int(QImage::Format_RGB32) << 1.0 << true << true << false;
    QTest::newRow("RGB32, grid lines") << int(QImage::Format_RGB32) << 1.0 << true << true << true;
    QTest::newRow("ARGB32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied) << 1.0 << true << true << false;
    QTest::newRow("RGB32, scale 2") << int(QImage::Format_RGB32) << 2.0 << true << true << false;
    QTest::newRow("RGB32, scale 1.5") << int(QImage::Format_RGB32) << 1.5 << false << false << false;
    // This format is not painted as tiles, yet at scale 1 no two cells share a pixel, so frames
    // and tints can still be compared.
    QTest::newRow("RGB888") << int(QImage::Format_RGB888) << 1.0 << false << true << false;
    QTest::newRow("RGB888, grid lines") << int(QImage::Format_RGB888) << 1.0 << false << true << true;
}

void TestSpoolGridDrawing::blockPaintingMatchesCellByCellOnEveryDevice()
{
    QFETCH(int, format);
    QFETCH(qreal, scale);
    QFETCH(bool, tiles);
    QFETCH(bool, fills);
    QFETCH(bool, gridLines);

    TShownGrid shown(AllBytes(), QStringLiteral("DejaVu Sans Mono"), 13, QSize(200, 300));
    TSpoolGrid& grid = shown.grid;
    if (gridLines)
        grid.SetOptions(grid.Options() | goVertLine | goHorzLine);
    if (fills) {
        shown.Press(Qt::LeftButton, 2, 1);
        shown.Press(Qt::LeftButton, 6, 4, Qt::ShiftModifier);
        grid.SetOnShowSelection([](TSpoolGrid*, int col, int row, bool& show, QColor& color) {
            show = (col + row) % 3 == 0;
            color = QColor(0, 160, 0);
        });
        // Tints every third byte, opaque for odd values and translucent for even ones: 3 gets pale
        // green, 6 gets blue with alpha 60. Byte 0 is among them.
        TByteTints tints;
        for (int b = 0; b < 256; b += 3)
            tints[b] = b % 2 ? QColor(220, 240, 220) : QColor(0, 0, 255, 60);
        grid.SetByteTints(tints);
    }
    // Two entries are changed from the standard table. If one way of painting used the grid's
    // table and the other a fixed one, the cells of 0x01 and 'a' would differ.
    TByteCharacters characters = Cp1252Characters();
    characters[0x01] = {u'\u263A', false};
    characters['a'] = {u'\u2554', true};
    grid.SetByteCharacters(characters);

    auto render = [&] {
        // The image is sized in device pixels and then told its scale, so the grid still paints in
        // logical units: 200 by 300 at scale 1.5 gives 300 by 450 pixels.
        QImage image(grid.viewport()->size() * scale, QImage::Format(format));
        image.setDevicePixelRatio(scale);
        // A new QImage holds undefined pixels, so without the fill any spot left unpainted could
        // differ between the two renders by chance.
        image.fill(Qt::black);
        grid.viewport()->render(&image);
        return image;
    };
    const QImage block = render();
    grid.SetOnDrawCell([](TStringGrid*, int, int, const QRect&, TGridDrawState) {});
    const QImage cellByCell = render();
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col) {
            const QRectF logical = shown.Cell(col, row);
            // Scaling can end inside a pixel, and toAlignedRect() widens to whole ones: a cell
            // from 7 to 14 at scale 1.5 spans 10.5 to 21, so pixels 10 to 20 are compared.
            const QRect cell = QRectF(logical.topLeft() * scale, logical.size() * scale).toAlignedRect() & block.rect();
            if (!cell.isEmpty() && block.copy(cell) != cellByCell.copy(cell))
                QFAIL(qPrintable(QStringLiteral("cell %1,%2 differs").arg(col).arg(row)));
        }
    QVERIFY(block == cellByCell);

    // Whether the block went out as whole cells there.
    QImage device(QSize(40, 40) * scale, QImage::Format(format));
    device.setDevicePixelRatio(scale);
    // Equal images would also result if the tiled route were never taken, so the painter is called
    // directly on a device of the same format and scale and its answer is checked.
    QPainter painter(&device);
    const TCellPainter::TGeometry geometry{QPoint(0, 0), QSize(7, 14), QSize(7, 14), 11};
    TCellPainter cells;
    cells.Prepare(painter, grid.font(), geometry, characters);
    // Gives the same two characters for every row asked. The view stays valid after the return
    // because a string literal lives as long as the program.
    const auto rows = [](int, int, int) { return std::string_view("ab"); };
    QCOMPARE(cells.PaintTiles(painter, rows, TGridRect{0, 0, 1, 1}, geometry, TCellLook{kBackground, kInk, kInk}), tiles);
}

void TestSpoolGridDrawing::hint_data()
{
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<QString>("hint");

    QTest::newRow("letter") << QPoint(0, 0) << QStringLiteral("Carattere: A — codice 65 (0x41)");
    QTest::newRow("accented") << QPoint(2, 1) << QStringLiteral("Carattere: é — codice 233 (0xE9)");
    // The symbol is U+2400 plus the byte, so 0x1B becomes U+241B, while the code shown stays that
    // of the byte.
    QTest::newRow("control byte") << QPoint(1, 1) << QStringLiteral("Carattere: \u241B — codice 27 (0x1B)");
    QTest::newRow("space, named ␠") << QPoint(1, 0) << QStringLiteral("Carattere: ␠ — codice 32 (0x20)");
    QTest::newRow("soft hyphen shows its hyphen") << QPoint(7, 1) << QStringLiteral("Carattere: - — codice 173 (0xAD)");
    // An empty hint means there is nothing to show, which hintShownOnHover relies on when it
    // expects the tip to vanish over this same cell.
    QTest::newRow("empty cell") << QPoint(2, 2) << QString();
}

void TestSpoolGridDrawing::hint()
{
    QFETCH(QPoint, cell);
    QFETCH(QString, hint);
    TShownGrid shown(SmallPage());
    QCOMPARE(shown.grid.Hint(cell.x(), cell.y()), hint);
}

void TestSpoolGridDrawing::hintShownOnHover()
{
    TShownGrid shown(SmallPage());
    TSpoolGrid& grid = shown.grid;
    QVERIFY(grid.ShowHint());
    // Sends the tooltip event straight to the viewport, so the test needs neither a real pointer
    // nor the usual hover delay.
    auto hover = [&](int col, int row) {
        const QPoint pos = shown.Centre(col, row);
        QHelpEvent event(QEvent::ToolTip, pos, grid.viewport()->mapToGlobal(pos));
        QCoreApplication::sendEvent(grid.viewport(), &event);
    };
    hover(2, 1);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Carattere: é — codice 233 (0xE9)"));
    hover(2, 2);
    // The tip may go away on a timer, so this polls instead of checking once.
    QTRY_VERIFY(!QToolTip::isVisible());
    grid.SetShowHint(false);
    hover(0, 0);
    // Nothing signals that a tip did not appear, so a fixed wait gives a wrong one time to show.
    // The cell hovered does have a hint.
    QTest::qWait(50);
    QVERIFY(!QToolTip::isVisible());
}

void TestSpoolGridDrawing::paintFailureReportedOnceAfterThePaint()
{
    TShownGrid shown(SmallPage());
    TSpoolGrid& grid = shown.grid;
    // Captured by reference, so the test can switch the failure off and on without assigning a new
    // handler.
    bool fail = true;
    // Throws for every cell asked about, so one paint fails many times and must still lead to a
    // single box.
    grid.SetOnShowSelection([&](TSpoolGrid*, int, int, bool&, QColor&) {
        if (fail)
            throw EError("Cella non disegnabile");
    });
    shown.Shot();
    QVERIFY(m_boxes->Errors().isEmpty()); // never from inside the paint
    // The box arrives later through the event loop, hence the polling. The text shown gains a full
    // stop that the exception did not have.
    QTRY_COMPARE(m_boxes->Errors(), QStringList{QStringLiteral("Cella non disegnabile.")});
    shown.Shot();
    // Lets a second, delayed report arrive if there were one; checking at once would pass too
    // early.
    QTest::qWait(20);
    QCOMPARE(m_boxes->Errors().size(), 1); // the same failure on every repaint is not reported again

    // A paint without failure makes the grid ready to report again, even when the next failure has
    // the same text.
    fail = false;
    shown.Shot();
    fail = true;
    shown.Shot();
    QTRY_COMPARE(m_boxes->Errors().size(), 2); // a new failure after a good paint is
}

QTEST_MAIN(TestSpoolGridDrawing)
#include "tst_spoolgrid_drawing.moc"
