// The cells of a page show the spool text's own bytes: they must stay valid
// while LoadSpool replaces the text before the next page is built, and a
// cell written by a host must never change the text. Run under
// AddressSanitizer, these tests also catch a page outliving its text.

#include "spoolgrid.h"
#include "spoolgridprobe.h"

#include <QtTest>

class TestSpoolGridSharedCells : public QObject {
    Q_OBJECT

private slots:
    void shownPageOutlivesTheTextThatReplacedIt();
    void writingACellLeavesTheTextAlone();
};

void TestSpoolGridSharedCells::shownPageOutlivesTheTextThatReplacedIt()
{
    TSpoolGrid grid;
    TGridProbe probe(grid);
    grid.LoadSpool(TStringList{"AB", "C\f", "DE"}, 0);
    grid.ShowPage(1);
    grid.LoadSpool(TStringList{"first replacement"}, 0);
    const TStringList copied{"second\f", "replacement"};
    grid.LoadSpool(copied, 0);
    QCOMPARE(probe.Rows(), (QStringList{"AB", "C.", ".."}));
    grid.ShowPage(2);
    QCOMPARE(probe.Rows(), (QStringList{"replacement", "..........."}));
    grid.LoadSpool(TStringList{"x"}, 0);
    QCOMPARE(probe.Rows(), (QStringList{"replacement", "..........."}));
    grid.ShowPage(1);
    QCOMPARE(probe.Rows(), (QStringList{"x", "."}));
}

void TestSpoolGridSharedCells::writingACellLeavesTheTextAlone()
{
    TSpoolGrid grid;
    TGridProbe probe(grid);
    grid.LoadSpool(TStringList{"AB", "CD"}, 0);
    grid.ShowPage(1);
    grid.SetCells(1, 0, "z");
    grid.SetCells(0, 1, "");
    QCOMPARE(probe.Rows(), (QStringList{"Az", ".D", ".."}));
    QCOMPARE(grid.Spool().ToVector(), (std::vector<std::string>{"AB", "CD"}));
    grid.ShowPage(1);
    QCOMPARE(probe.Rows(), (QStringList{"AB", "CD", ".."}));
}

QTEST_MAIN(TestSpoolGridSharedCells)
#include "tst_spoolgrid_sharedcells.moc"
