#include "stringgrid.h"

#include <QScrollBar>
#include <QtTest>

#include <map>
#include <utility>

// Which cells the base grid hands to DrawCell, and where, with fixed rows and
// columns and the scrolling cells moved on.
class TestStringGridPainting : public QObject {
    Q_OBJECT

private slots:
    void paintsEachCellInViewOnce_data();
    void paintsEachCellInViewOnce();
};

// Each row: the part of the viewport repainted.
void TestStringGridPainting::paintsEachCellInViewOnce_data()
{
    QTest::addColumn<QRect>("area"); // null: the whole viewport

    QTest::newRow("whole viewport") << QRect();
    QTest::newRow("inside the fixed row") << QRect(70, 2, 60, 5);
    QTest::newRow("inside the fixed column") << QRect(2, 70, 5, 40);
    QTest::newRow("scrolling cells") << QRect(100, 100, 30, 30);
}

void TestStringGridPainting::paintsEachCellInViewOnce()
{
    QFETCH(QRect, area);

    TStringGrid grid;
    grid.SetColCount(40);
    grid.SetRowCount(40);
    grid.SetFixedCols(1);
    grid.SetFixedRows(1);
    grid.SetDefaultColWidth(20);
    grid.SetDefaultRowHeight(10);
    grid.resize(300, 250);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.horizontalScrollBar()->setValue(5);
    grid.verticalScrollBar()->setValue(7);
    const QRect viewport = grid.viewport()->rect();
    if (area.isNull())
        area = viewport;

    std::map<std::pair<int, int>, QRect> drawn;
    grid.SetOnDrawCell([&](TStringGrid*, int col, int row, const QRect& rect, TGridDrawState) {
        QVERIFY2(drawn.emplace(std::pair(col, row), rect).second, "a cell drawn twice");
    });
    grid.viewport()->grab(area);

    std::map<std::pair<int, int>, QRect> expected;
    auto visible = [&](int col, int row) {
        const QRect r = grid.CellRect(col, row);
        if (r.intersects(area) && r.intersects(viewport))
            expected.emplace(std::pair(col, row), r);
    };
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col) {
            // Fixed cells of a scrolled-away column or row are gone with it.
            const bool scrolledAway = (col >= 1 && col < grid.LeftCol()) || (row >= 1 && row < grid.TopRow());
            if (!scrolledAway)
                visible(col, row);
        }
    QCOMPARE(grid.LeftCol(), 6);
    QVERIFY(!expected.empty());
    QVERIFY(drawn == expected);
    // Cells scrolled away never come back over the fixed ones.
    for (const auto& [cell, rect] : drawn)
        if (cell.first >= 1)
            QVERIFY(rect.left() >= grid.CellRect(0, 0).right());
}

QTEST_MAIN(TestStringGridPainting)
#include "tst_stringgrid_painting.moc"
