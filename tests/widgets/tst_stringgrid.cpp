/*
 * Exercises TStringGrid through its public calls: how counts, fixed counts, the current cell, the
 * selection, stored texts and pixel geometry react to one another. Each test builds its own grid,
 * so no state passes between tests. Within a test the order of calls matters, because several
 * checks shrink the grid and then widen it again to see what became of cells outside it.
 */
#include "stringgrid.h"

#include <QtTest>

class TestStringGrid : public QObject {
    Q_OBJECT

private slots:
    void countsBelowOneBecomeOne();
    void fixedCountsFollowTheBounds();
    void currentCellMovesInsideAndSelectionShrinks();
    void shrinkingKeepsTexts();
    void clearRowEmptiesBeyondColCount();
    void cellsHoldOneByte();
    void pointToCellClampsToGrid();
};

void TestStringGrid::countsBelowOneBecomeOne()
{
    TStringGrid grid;
    grid.SetColCount(0);
    grid.SetRowCount(-4);
    QCOMPARE(grid.ColCount(), 1);
    QCOMPARE(grid.RowCount(), 1);
}

void TestStringGrid::fixedCountsFollowTheBounds()
{
    TStringGrid grid;
    grid.SetColCount(5);
    grid.SetFixedCols(3);
    // Two columns leave room for one fixed column beside a scrolling one, so 3 drops to 1; a
    // single row below leaves room for none.
    grid.SetColCount(2);
    QCOMPARE(grid.FixedCols(), 1);
    grid.SetRowCount(1);
    QCOMPARE(grid.FixedRows(), 0);
}

void TestStringGrid::currentCellMovesInsideAndSelectionShrinks()
{
    TStringGrid grid;
    grid.SetFixedCols(0);
    grid.SetFixedRows(0);
    grid.SetOptions(goRangeSelect);
    grid.SetColCount(10);
    grid.SetRowCount(10);
    grid.MoveCurrent(2, 2);
    grid.MoveCurrent(6, 7, true);
    QCOMPARE(grid.Selection(), (TGridRect{2, 2, 6, 7}));
    // Columns now run 0 to 3, so the current cell goes from (6, 7) to (3, 7). The anchor at (2, 2)
    // is dropped although it still fits; keeping it would give {2, 2, 3, 7}.
    grid.SetColCount(4);
    QCOMPARE(grid.CurrentCell(), (TGridCoord{3, 7}));
    QCOMPARE(grid.Selection(), (TGridRect{3, 7, 3, 7}));
    grid.SetOptions(0);
    grid.MoveCurrent(1, 1);
    grid.MoveCurrent(2, 2, true); // without range selection the anchor follows
    QCOMPARE(grid.Selection(), (TGridRect{2, 2, 2, 2}));
}

void TestStringGrid::shrinkingKeepsTexts()
{
    TStringGrid grid;
    grid.SetColCount(5);
    grid.SetRowCount(5);
    grid.SetCells(4, 4, "z");
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetColCount(5);
    grid.SetRowCount(5);
    QCOMPARE(grid.Cells(4, 4), std::string("z"));
}

void TestStringGrid::clearRowEmptiesBeyondColCount()
{
    TStringGrid grid;
    grid.SetColCount(6);
    grid.SetCells(5, 1, "q");
    grid.SetCells(0, 1, "a");
    grid.SetCells(0, 2, "b");
    grid.SetColCount(2);
    // Column 5 is outside the grid at this point, but its text must go too, or "q" would reappear
    // on widening.
    grid.ClearRow(1);
    grid.SetColCount(6);
    QCOMPARE(grid.Cells(5, 1), std::string());
    QCOMPARE(grid.Cells(0, 1), std::string());
    QCOMPARE(grid.Cells(0, 2), std::string("b"));
}

void TestStringGrid::cellsHoldOneByte()
{
    TStringGrid grid;
    // This byte alone is not valid UTF-8, so a round trip through UTF-8 decoding would lose it.
    grid.SetCells(1, 1, "\xe8");
    QCOMPARE(grid.Cells(1, 1), std::string("\xe8"));
    grid.SetCells(1, 1, "");
    QCOMPARE(grid.Cells(1, 1), std::string());
    QCOMPARE(grid.Cells(100, 100), std::string());
}

void TestStringGrid::pointToCellClampsToGrid()
{
    TStringGrid grid;
    grid.resize(200, 200);
    grid.SetFixedCols(0);
    grid.SetFixedRows(0);
    grid.SetOptions(0);
    grid.SetDefaultColWidth(7);
    grid.SetDefaultRowHeight(14);
    grid.SetColCount(3);
    grid.SetRowCount(2);
    // Columns cover x 0-6, 7-13 and 14-20, rows y 0-13 and 14-27, so (15, 15) falls in column 2,
    // row 1.
    QCOMPARE(grid.MouseCoord(QPoint(0, 0)), (TGridCoord{0, 0}));
    QCOMPARE(grid.MouseCoord(QPoint(15, 15)), (TGridCoord{2, 1}));
    QCOMPARE(grid.MouseCoord(QPoint(21, 5)), (TGridCoord{-1, -1})); // beyond the last column
    QCOMPARE(grid.CellRect(1, 1), QRect(7, 14, 7, 14));
    TGridRect cells;
    // x = 8 lies in column 1; the far edges pass the grid's end and stop at column 2, row 1.
    QVERIFY(grid.CellsIn(QRect(8, 0, 100, 100), cells));
    QCOMPARE(cells, (TGridRect{1, 0, 2, 1}));
    grid.SetDefaultColWidth(0);
    QVERIFY(!grid.CellsIn(QRect(0, 0, 100, 100), cells));
}

QTEST_MAIN(TestStringGrid)
#include "tst_stringgrid.moc"
