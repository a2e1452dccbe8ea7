// Cells that share their bytes with a document: shown as they are, copied
// on the first write, counted like any other row when rows are cleared.

#include "cellstore.h"

#include <QtTest>

#include <string>
#include <string_view>

using namespace std::string_view_literals;

class TestCellStore : public QObject {
    Q_OBJECT

private slots:
    void sharedRowIsCopiedOnFirstWrite();
    void setRowOverSharedRowTakesACopy();
    void sharedRowsCountWhenClearing();
};

void TestCellStore::sharedRowIsCopiedOnFirstWrite()
{
    const std::string document = "abc";
    TCellStore cells;
    cells.ShareRow(1, document);
    QCOMPARE(cells.Row(1), "abc"sv);
    QCOMPARE(cells.Row(1).data(), document.data()); // shown, not copied
    QCOMPARE(cells.Cell(2, 1), 'c');
    QCOMPARE(cells.Row(0), ""sv);

    cells.SetCell(3, 1, '\0'); // emptying a cell past the row changes nothing
    QCOMPARE(cells.Row(1).data(), document.data());
    cells.SetCell(1, 1, 'X');
    cells.SetCell(5, 1, 'Z');
    QCOMPARE(cells.Row(1), "aXc\0\0Z"sv);
    QCOMPARE(document, std::string("abc"));
}

void TestCellStore::setRowOverSharedRowTakesACopy()
{
    std::string document = "abcdef";
    TCellStore cells;
    cells.ShareRow(0, document);
    cells.SetRow(0, "xy");
    document[0] = '!';
    QCOMPARE(cells.Row(0), "xy"sv);
    cells.ShareRow(0, document);
    QCOMPARE(cells.Row(0), "!bcdef"sv);
    cells.ShareRow(0, {});
    QCOMPARE(cells.Row(0), ""sv);
    QCOMPARE(cells.Cell(0, 0), '\0');
}

void TestCellStore::sharedRowsCountWhenClearing()
{
    const std::string document = "row";
    TCellStore cells;
    cells.ShareRow(0, document);
    cells.SetRow(1, "own");
    cells.ShareRow(2, document);
    cells.ClearRow(0);
    cells.ClearRow(1);
    QCOMPARE(cells.StoredRows(), 3);
    QCOMPARE(cells.Row(2), "row"sv);
    cells.ClearRow(2); // the last filled row: the store starts afresh
    QCOMPARE(cells.StoredRows(), 0);
    cells.SetRow(0, "new");
    QCOMPARE(cells.Row(0), "new"sv);
}

QTEST_APPLESS_MAIN(TestCellStore)
#include "tst_cellstore.moc"
