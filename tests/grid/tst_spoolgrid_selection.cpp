/*
 * Checks how mouse and keyboard change the selection of a grid on screen, how the selection is
 * drawn, and what text it yields. Most tests show a page of spaces, so that a cell holds nothing
 * but background or its red frame, send real Qt events to the grid or its viewport, and compare
 * Selection() with the cells expected. The tables give cells as QRect, whose right and bottom are
 * inclusive like those of TGridRect, so the two can be compared side by side. The number of rows
 * in view depends on the font, so tests that need it compute it or scroll well past it.
 */
#include "shownspoolgrid.h"

#include <QScrollBar>
#include <QtTest>

namespace {

// Rows of `width` spaces: every cell can show a frame in full.
TStringList Blank(int rows, int width)
{
    TStringList lines;
    for (int r = 0; r < rows; ++r)
        lines.Add(std::string(static_cast<std::size_t>(width), ' '));
    return lines;
}

// The cells of `framed` (in cells) carry the red frame, every other cell
// shows only the background.
void VerifyOnlyFramed(TShownGrid& shown, const QRect& framed)
{
    // One picture serves for all the cells, so they are judged in the same state of the grid.
    const QImage image = shown.Shot();
    for (int row = 0; row < shown.grid.RowCount(); ++row)
        for (int col = 0; col < shown.grid.ColCount(); ++col) {
            const QRect cell = shown.Cell(col, row);
            // Each cell of a range has a frame of its own, so a single outline around the whole
            // range would fail here.
            const bool ok = framed.contains(col, row) ? Framed(image, cell, kRed) : AllOf(image, cell, kBackground);
            QVERIFY2(ok, qPrintable(QStringLiteral("cell %1,%2").arg(col).arg(row)));
        }
}

} // namespace

class TestSpoolGridSelection : public QObject {
    Q_OBJECT

private slots:
    void rangeSelectionFramesEachCell_data();
    void rangeSelectionFramesEachCell();
    void rightClickSelectsTheCellUnderThePointer_data();
    void rightClickSelectsTheCellUnderThePointer();
    void dragPastTheViewportScrolls();
    void selectedText_data();
    void selectedText();
    void keyboardMoves_data();
    void keyboardMoves();
    void pageKeysMoveByWhatIsInView();
};

// Each row: how the range from (1,1) to (3,2) is made, and the cells framed.
void TestSpoolGridSelection::rangeSelectionFramesEachCell_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("rangeSelect");
    QTest::addColumn<QRect>("framed"); // in cells

    // Built from two corners, the rectangle includes both: columns 1 to 3 and rows 1 to 2, six
    // cells.
    QTest::newRow("drag") << "drag" << true << QRect(QPoint(1, 1), QPoint(3, 2));
    QTest::newRow("shift click") << "shift" << true << QRect(QPoint(1, 1), QPoint(3, 2));
    // Without goRangeSelect the shift click acts as a plain one: the selection moves to (3,2) and
    // (1,1) loses its frame.
    QTest::newRow("shift click without range selection") << "shift" << false << QRect(3, 2, 1, 1);
}

void TestSpoolGridSelection::rangeSelectionFramesEachCell()
{
    QFETCH(QString, gesture);
    QFETCH(bool, rangeSelect);
    QFETCH(QRect, framed);

    // Five lines of six spaces give six columns and six rows, the last row being the blank one
    // below the text.
    TShownGrid shown(Blank(5, 6));
    TSpoolGrid& grid = shown.grid;
    if (!rangeSelect)
        grid.SetOptions(grid.Options() & ~goRangeSelect);
    QWidget* viewport = grid.viewport();
    if (gesture == "drag") {
        QTest::mousePress(viewport, Qt::LeftButton, {}, shown.Centre(1, 1));
        // The drag passes through (2,2) before reaching (3,2), so the range has to follow the
        // pointer and not just the release.
        QTest::mouseMove(viewport, shown.Centre(2, 2));
        QTest::mouseMove(viewport, shown.Centre(3, 2));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, shown.Centre(3, 2));
    } else {
        shown.Press(Qt::LeftButton, 1, 1);
        shown.Press(Qt::LeftButton, 3, 2, Qt::ShiftModifier);
    }
    QCOMPARE(grid.Selection(), (TGridRect{framed.left(), framed.top(), framed.right(), framed.bottom()}));
    VerifyOnlyFramed(shown, framed);
}

// As in a spreadsheet: a right click outside the selection selects the cell
// under the pointer (so the popup menu acts on it); inside the selection,
// or outside every cell, it keeps the selection.
void TestSpoolGridSelection::rightClickSelectsTheCellUnderThePointer_data()
{
    QTest::addColumn<QRect>("before"); // in cells
    QTest::addColumn<QPoint>("click");  // a cell, or (-1,-1) for below the text
    QTest::addColumn<QRect>("after");

    const QRect one(1, 1, 1, 1);
    const QRect range(QPoint(1, 1), QPoint(3, 2));
    // The frame must leave (1,1) as well: the drawing check covers every cell, not just the one
    // clicked.
    QTest::newRow("outside the selection") << one << QPoint(4, 3) << QRect(4, 3, 1, 1);
    QTest::newRow("on the selection") << one << QPoint(1, 1) << one;
    QTest::newRow("inside a range") << range << QPoint(2, 2) << range;
    // The range is dropped as a whole, not stretched to the clicked cell.
    QTest::newRow("outside a range") << range << QPoint(5, 4) << QRect(5, 4, 1, 1);
    QTest::newRow("below the text") << one << QPoint(-1, -1) << one;
}

void TestSpoolGridSelection::rightClickSelectsTheCellUnderThePointer()
{
    QFETCH(QRect, before);
    QFETCH(QPoint, click);
    QFETCH(QRect, after);

    TShownGrid shown(Blank(5, 6));
    TSpoolGrid& grid = shown.grid;
    grid.MoveCurrent(before.left(), before.top());
    // The first call sets the anchor and this one stretches the selection from it. For a single
    // cell both corners are the same, so the selection stays one cell.
    grid.MoveCurrent(before.right(), before.bottom(), true);
    // The negative column stands for a point near the bottom edge of the viewport, below the last
    // row, where there is no cell to take a centre from.
    const QPoint at = click.x() < 0 ? QPoint(5, grid.viewport()->height() - 5) : shown.Centre(click.x(), click.y());
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, at);
    QCOMPARE(grid.Selection(), (TGridRect{after.left(), after.top(), after.right(), after.bottom()}));
    VerifyOnlyFramed(shown, after);
}

void TestSpoolGridSelection::dragPastTheViewportScrolls()
{
    // The text is far larger than the viewport in both directions, so there is room to scroll.
    TShownGrid shown(Blank(200, 100), QStringLiteral("Liberation Mono"), 12, QSize(160, 120));
    TSpoolGrid& grid = shown.grid;
    QWidget* viewport = grid.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, shown.Centre(2, 2));
    // 30 pixels below the viewport while the button is held, so no visible cell is under the
    // pointer.
    const QPoint below(viewport->width() / 2, viewport->height() + 30);
    for (int i = 0; i < 3; ++i)
        QTest::mouseMove(viewport, below + QPoint(0, i));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, below);

    QVERIFY(grid.TopRow() > 0);
    const TGridRect s = grid.Selection();
    // The anchor stays at row 2, where the button went down, even after that row may have scrolled
    // out of view.
    QCOMPARE(s.Top, 2);
    QVERIFY(s.Bottom > s.Top);
    // The cell being dragged to stays in view.
    QVERIFY(viewport->rect().contains(grid.CellRect(grid.Col(), grid.Row())));
}

// Each row: the page, the selection (anchor and current cell, or none for the
// state right after ShowPage) and what GetSelectedText gives.
void TestSpoolGridSelection::selectedText_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QRect>("selection"); // in cells; null: untouched after ShowPage
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("length");

    // The longest line has six characters, so the empty second line still has six cells, and (4,1)
    // is one of them. The dots are turned into empty cells by the test before it reads the
    // selection.
    const QList<QByteArray> page{"xyz", "", "qqqqqq", "..a.b.", "zzzzzz"};
    QTest::newRow("a letter") << page << QRect(1, 0, 1, 1) << QByteArray("y") << 0 << 1 << 1;
    QTest::newRow("an empty cell") << page << QRect(4, 1, 1, 1) << QByteArray(" ") << 1 << 4 << 1;
    // Columns 2 to 5 of row 3 hold "a", an empty cell, "b" and an empty cell. Each empty one gives
    // a space, so the text is as long as the range is wide, 4, and row 4 adds nothing.
    QTest::newRow("a range gives its top row") << page << QRect(QPoint(2, 3), QPoint(5, 4)) << QByteArray("a b ") << 3 << 2 << 4;
    // Neither byte is a printable ASCII character; both must come back unchanged, as two cells.
    QTest::newRow("a byte is given as it is") << QList<QByteArray>{"\x1B\xE9"} << QRect(0, 0, 2, 1)
                                              << QByteArray("\x1B\xE9") << 0 << 0 << 2;
    // A default QRect is null and tells the test to make no selection, so the result comes from
    // the origin cell that ShowPage selects.
    QTest::newRow("after ShowPage, the first character") << page << QRect() << QByteArray("x") << 0 << 0 << 1;
    QTest::newRow("after ShowPage, an empty first cell") << QList<QByteArray>{"", "abc"} << QRect() << QByteArray(" ") << 0
                                                         << 0 << 1;
}

void TestSpoolGridSelection::selectedText()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QRect, selection);
    QFETCH(QByteArray, text);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, length);

    TStringList list;
    for (const QByteArray& line : lines)
        list.Add(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    TShownGrid shown(list);
    TSpoolGrid& grid = shown.grid;
    // Cells with no text inside a line: "." stands for them.
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            if (grid.Cells(c, r) == ".")
                grid.SetCells(c, r, "");
    if (!selection.isNull()) {
        grid.MoveCurrent(selection.left(), selection.top());
        grid.MoveCurrent(selection.right(), selection.bottom(), true);
    }

    // Values that no table row expects, so an output that GetSelectedText leaves unset fails the
    // comparison.
    int gotRow = -1, gotCol = -1, gotLength = -1;
    std::string got = "stale";
    grid.GetSelectedText(gotRow, gotCol, gotLength, got);
    QCOMPARE(QByteArray::fromStdString(got), text);
    QCOMPARE(gotRow, row);
    QCOMPARE(gotCol, col);
    QCOMPARE(gotLength, length);
}

// A page of 40 columns by 100 rows in a viewport of about 8 rows. Each row: the
// current cell before, the key, and the selection after.
void TestSpoolGridSelection::keyboardMoves_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QRect>("selection"); // in cells

    auto cell = [](int col, int row) { return QRect(col, row, 1, 1); };
    QTest::newRow("right") << QPoint(3, 3) << int(Qt::Key_Right) << 0 << cell(4, 3);
    QTest::newRow("left stops at the first column") << QPoint(0, 3) << int(Qt::Key_Left) << 0 << cell(0, 3);
    QTest::newRow("up stops at the first row") << QPoint(3, 0) << int(Qt::Key_Up) << 0 << cell(3, 0);
    QTest::newRow("down") << QPoint(3, 3) << int(Qt::Key_Down) << 0 << cell(3, 4);
    // The 100 lines have numbers 0 to 99, and the blank row after them is number 100, so that is
    // the last row the keys can reach.
    QTest::newRow("down stops at the last row") << QPoint(3, 100) << int(Qt::Key_Down) << 0 << cell(3, 100);
    QTest::newRow("home") << QPoint(7, 9) << int(Qt::Key_Home) << 0 << cell(0, 9);
    // End goes to the last column of the grid, 40 - 1 = 39, and keeps the row.
    QTest::newRow("end") << QPoint(7, 9) << int(Qt::Key_End) << 0 << cell(39, 9);
    QTest::newRow("ctrl home") << QPoint(7, 9) << int(Qt::Key_Home) << int(Qt::ControlModifier) << cell(0, 0);
    QTest::newRow("ctrl end") << QPoint(7, 9) << int(Qt::Key_End) << int(Qt::ControlModifier) << cell(39, 100);
    // The starting cell stays as anchor, so the selection holds both (3,3) and (4,3).
    QTest::newRow("shift right stretches") << QPoint(3, 3) << int(Qt::Key_Right) << int(Qt::ShiftModifier)
                                           << QRect(QPoint(3, 3), QPoint(4, 3));
    QTest::newRow("shift down stretches") << QPoint(3, 3) << int(Qt::Key_Down) << int(Qt::ShiftModifier)
                                          << QRect(QPoint(3, 3), QPoint(3, 4));
}

void TestSpoolGridSelection::keyboardMoves()
{
    QFETCH(QPoint, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QRect, selection);

    TShownGrid shown(Blank(100, 40), QStringLiteral("Liberation Mono"), 12, QSize(200, 130));
    TSpoolGrid& grid = shown.grid;
    grid.MoveCurrent(from.x(), from.y());
    QTest::keyClick(&grid, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
    QCOMPARE(grid.Selection(), (TGridRect{selection.left(), selection.top(), selection.right(), selection.bottom()}));
    // Part of the current cell in view is enough here; the page key test asks for the whole cell.
    QVERIFY(grid.viewport()->rect().intersects(grid.CellRect(grid.Col(), grid.Row())));
}

void TestSpoolGridSelection::pageKeysMoveByWhatIsInView()
{
    TShownGrid shown(Blank(100, 40), QStringLiteral("Liberation Mono"), 12, QSize(200, 130));
    TSpoolGrid& grid = shown.grid;
    // Integer division counts whole rows only, so a row cut off at the bottom edge is left out.
    const int inView = grid.viewport()->height() / grid.DefaultRowHeight();
    // With four whole rows, row 3 is in view from the top of the page, so the move to it below
    // needs no scrolling.
    QVERIFY(inView >= 4);
    grid.MoveCurrent(3, 3);
    QTest::keyClick(&grid, Qt::Key_PageDown);
    QCOMPARE(grid.Row(), 3 + inView);
    // Whole rows 0 to inView - 1 fit at the start, and row 3 + inView lies beyond them, so the top
    // row has to move.
    QVERIFY(grid.TopRow() > 0);
    QVERIFY(grid.viewport()->rect().contains(grid.CellRect(3, grid.Row())));
    QTest::keyClick(&grid, Qt::Key_PageUp);
    // Page Up goes back by the same number of rows, so the pair returns to the starting row.
    QCOMPARE(grid.Row(), 3);
    QVERIFY(grid.viewport()->rect().contains(grid.CellRect(3, 3)));
}

QTEST_MAIN(TestSpoolGridSelection)
#include "tst_spoolgrid_selection.moc"
