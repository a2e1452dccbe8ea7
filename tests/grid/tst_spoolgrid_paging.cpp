/*
 * These tests check how the grid cuts a list of lines into pages and fills its cells from one of
 * them. The usual path is LoadSpool, which replaces the lines but leaves the cells, then ShowPage,
 * which clears the old page, passes over the lines before the wanted one and fills the grid. A
 * probe attached beforehand records the progress events, so the tests can count that work step by
 * step. In the expected rows a dot stands for an empty cell, and a page has one blank row after
 * its last line. The last tests cover handlers that throw or call back into the grid.
 */
#include "errors.h"
#include "spooldocument.h"
#include "spoolgridprobe.h"
#include "spoolreaders.h"
#include "stringlist.h"
#include "../testbytes.h"

#include <QFontMetrics>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Three pages: "AB" "C<FF>" | "DE" "F<FF>" | "G".
TStringList FivePageLines() { return TStringList{"AB", "C\f", "DE", "F\f", "G"}; }

} // namespace

// Keeps no members: each test builds its own grid, so the order in which they run does not matter.
class TestSpoolGridPaging : public QObject {
    Q_OBJECT

private slots:
    void construction();
    void pages_data();
    void pages();
    void pageAfterPage();
    void pagesByRule_data();
    void pagesByRule();
    void farPageWithNoIndexStarted();
    void lastPageWhateverFollows_data();
    void lastPageWhateverFollows();
    void lineShapes_data();
    void lineShapes();
    void emptySpool();
    void progressMaximumAddsPageRows();
    void newPageLeavesNoStaleCellAndSelectsOrigin();
    void cellsBeyondShrunkBoundsDoNotComeBack();
    void loadSpoolCopiesOrTakesOver();
    void setPageRowsMeasuresOnlyOnChange();
    void throwingHandlersDoNotStopPage();
    void failingHandlerIsToldOncePerBuild();
    void requestsFromHandlersAreRefused();
};

void TestSpoolGridPaging::construction()
{
    TSpoolGrid grid;
    QCOMPARE(grid.ColCount(), 1);
    QCOMPARE(grid.RowCount(), 1);
    QCOMPARE(grid.FixedCols(), 0);
    QCOMPARE(grid.FixedRows(), 0);
    // The cell size stays 0 until the grid measures its font, which happens on a change of
    // PageRows or when a page is shown.
    QCOMPARE(grid.DefaultColWidth(), 0);
    QCOMPARE(grid.DefaultRowHeight(), 0);
    QCOMPARE(grid.PageIndex(), 1);
    QCOMPARE(grid.PageRows(), 0);
    // Page number 1 is only the starting value. No page has been shown yet, so the grid is on
    // neither the first nor the last.
    QVERIFY(!grid.IsFirstPage());
    QVERIFY(!grid.IsLastPage());
    QVERIFY(!grid.ReadOnly());
    QVERIFY(!grid.DefaultDrawing());
    QVERIFY(grid.Options() & goRangeSelect);
    QCOMPARE(grid.Spool().Count(), 0);
    QCOMPARE(grid.font().family(), QStringLiteral("Courier New"));
}

// Each row: the page asked for on a fresh grid holding the five lines.
void TestSpoolGridPaging::pages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("pageIndex");
    QTest::addColumn<bool>("isFirst");
    QTest::addColumn<bool>("isLast");
    // "E" is one progress step, "S" with a number is the start with its maximum, and "X" is the
    // end.
    QTest::addColumn<QStringList>("events");
    // A fresh grid has one row, so clearing it gives the single "E" before the start. No line
    // precedes page 1, so the end follows at once.
    QTest::newRow("1") << 1 << QStringList{"AB", "C.", ".."} << 1 << true << false << QStringList{"E", "S1", "X"};
    QTest::newRow("2") << 2 << QStringList{"DE", "F.", ".."} << 2 << false << false
                       << QStringList{"E", "S2", "E", "E", "X"};
    // Four lines come before "G", hence four steps after the start. Two columns are no longer
    // needed, so the grid narrows to one.
    QTest::newRow("3: the short last page") << 3 << QStringList{"G", "."} << 3 << false << true
                                            << QStringList{"E", "S3", "E", "E", "E", "E", "X"};
    // All five lines are passed without finding the page. The grid ends up blank, counts as being
    // at the end and keeps its initial page number 1.
    QTest::newRow("4: past the end") << 4 << QStringList{"."} << 1 << false << true
                                     << QStringList{"E", "S4", "E", "E", "E", "E", "E", "X"};
    // A number below 1 shows the first page's lines but is kept as given, so IsFirstPage is false:
    // it goes by the number and not by the content.
    QTest::newRow("0: the first page") << 0 << QStringList{"AB", "C.", ".."} << 0 << false << false
                                       << QStringList{"E", "S0", "X"};
    QTest::newRow("-3: the first page") << -3 << QStringList{"AB", "C.", ".."} << -3 << false << false
                                        << QStringList{"E", "S-3", "X"};
}

void TestSpoolGridPaging::pages()
{
    QFETCH(int, page);
    QFETCH(QStringList, rows);
    QFETCH(int, pageIndex);
    QFETCH(bool, isFirst);
    QFETCH(bool, isLast);
    QFETCH(QStringList, events);
    TSpoolGrid grid;
    // The probe is attached before loading and its list is not cleared afterwards, so the exact
    // match below also shows that LoadSpool raises no event.
    TGridProbe probe(grid);
    grid.LoadSpool(FivePageLines(), 0);
    grid.ShowPage(page);
    QCOMPARE(probe.Rows(), rows);
    QCOMPARE(grid.PageIndex(), pageIndex);
    QCOMPARE(grid.IsFirstPage(), isFirst);
    QCOMPARE(grid.IsLastPage(), isLast);
    QCOMPARE(probe.events, events);
    QCOMPARE(grid.Selection(), (TGridRect{0, 0, 0, 0}));
}

// The same lines under each page rule: "<FF>T1" "a" "<FF>T2" "b<FF>" "1c" "d".
void TestSpoolGridPaging::pagesByRule_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("isLast");
    // The test table has an int column for the rule, so the enum values are converted here and
    // turned back when the document is built.
    const int end = static_cast<int>(TPageBreak::End);
    const int start = static_cast<int>(TPageBreak::Start);
    const int any = static_cast<int>(TPageBreak::Any);
    const int asa = static_cast<int>(TPageBreak::Asa);
    // Only a form feed at the end of a line counts here, so "b<FF>" closes page 1 and the leading
    // ones are ordinary characters that show in their cells.
    QTest::newRow("end, 1") << end << 1 << QStringList{"<FF>T1", "a..", "<FF>T2", "b..", "..."} << false;
    QTest::newRow("end, 2") << end << 2 << QStringList{"1c", "d.", ".."} << true;
    // The form feed that begins a page shows no cell; the column it takes
    // in its line stays in the grid's width.
    QTest::newRow("start, 1") << start << 1 << QStringList{"T1.", "a..", "..."} << false;
    QTest::newRow("start, 2") << start << 2 << QStringList{"T2.", "b<FF>.", "1c.", "d..", "..."} << true;
    // Both kinds of break act on this page: a leading form feed opens it and a trailing one closes
    // it, and neither shows in a cell.
    QTest::newRow("any, 2") << any << 2 << QStringList{"T2.", "b..", "..."} << false;
    QTest::newRow("any, 3") << any << 3 << QStringList{"1c", "d.", ".."} << true;
    // Only a "1" in the first column starts a page under this rule, so all three form feeds stay
    // visible as characters.
    QTest::newRow("asa, 1") << asa << 1 << QStringList{"<FF>T1", "a..", "<FF>T2", "b<FF>.", "..."} << false;
    QTest::newRow("asa, 2") << asa << 2 << QStringList{"1c", "d.", ".."} << true;
}

void TestSpoolGridPaging::pagesByRule()
{
    QFETCH(int, rule);
    QFETCH(int, page);
    QFETCH(QStringList, rows);
    QFETCH(bool, isLast);
    TSpoolGrid grid;
    TGridProbe probe(grid);
    grid.LoadSpool(TSpoolDocument::FromLines(TStringList{"\fT1", "a", "\fT2", "b\f", "1c", "d"},
                                             TPageRule(static_cast<TPageBreak>(rule))),
                   0);
    grid.ShowPage(page);
    QCOMPARE(probe.Rows(), rows);
    QCOMPARE(grid.PageIndex(), page);
    QCOMPARE(grid.IsLastPage(), isLast);
}

// Clearing raises one step per row the grid held before the call.
void TestSpoolGridPaging::pageAfterPage()
{
    TSpoolGrid grid;
    TGridProbe probe(grid);
    grid.LoadSpool(FivePageLines(), 0);
    grid.ShowPage(1);
    // Drops the events of page 1, so what follows is only the cost of moving on from a page
    // already shown.
    probe.events.clear();
    grid.ShowPage(2);
    // Page 1 left three rows, two lines and the blank one, so three steps come before the start.
    // The two lines skipped give the two after it.
    QCOMPARE(probe.events, (QStringList{"E", "E", "E", "S2", "E", "E", "X"}));
    QCOMPARE(grid.PageIndex(), 2);
    probe.events.clear();
    grid.ShowPage(9);
    // Three rows of page 2 are cleared, then all five lines are passed in search of a page that
    // does not exist.
    QCOMPARE(probe.events, (QStringList{"E", "E", "E", "S9", "E", "E", "E", "E", "E", "X"}));
    QCOMPARE(grid.PageIndex(), 2); // nothing shown: the page before keeps its number
    QCOMPARE(probe.Rows(), QStringList{"."});
}

void TestSpoolGridPaging::farPageWithNoIndexStarted()
{
    // A host that shows a file's last page without starting the worker
    // gets the page: the grid's wait scans the file itself.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("far.txt"));
    // This first line is taken by the reader and is not part of the pages; otherwise the count of
    // steps below would be one higher.
    QByteArray text = "H=1\r\n";
    const int pages = 30000;
    // Each page is two lines, its number and an "x" with the closing form feed.
    for (int n = 1; n <= pages; ++n)
        text += "P" + QByteArray::number(n) + "\r\nx\f\r\n";
    WriteBytes(path, text);
    auto document = ReadTextFile(path.toStdString());
    // Makes sure the document is still incomplete when the grid gets it, or ShowPage would have
    // nothing to wait for.
    QVERIFY(!document->Progress().complete);
    TSpoolGrid grid;
    TGridProbe probe(grid);
    grid.LoadSpool(document, 0);
    grid.ShowPage(pages);
    QCOMPARE(grid.PageIndex(), pages);
    QVERIFY(grid.IsLastPage());
    QCOMPARE(probe.Rows(), (QStringList{"P" + QString::number(pages), "x.....", "......"}));
    // One event per line before the page, between the start and the end.
    const QStringList afterStart = probe.events.mid(probe.events.indexOf("S" + QString::number(pages)));
    // The list is cut at the start event, which leaves out the clearing steps. Two lines for each
    // of the 29999 earlier pages make 59998.
    QCOMPARE(afterStart.count("E"), 2 * (pages - 1));
    QCOMPARE(afterStart.back(), QStringLiteral("X"));
}

// A page is the last one exactly when no line follows it, however short
// the page after it is (a totals line must stay reachable).
void TestSpoolGridPaging::lastPageWhateverFollows_data()
{
    QTest::addColumn<int>("linesAfter");
    QTest::addColumn<bool>("isLast");
    QTest::newRow("none follows") << 0 << true;
    QTest::newRow("one follows") << 1 << false;
    QTest::newRow("two follow") << 2 << false;
    QTest::newRow("three follow") << 3 << false;
}

void TestSpoolGridPaging::lastPageWhateverFollows()
{
    QFETCH(int, linesAfter);
    QFETCH(bool, isLast);
    // The form feed closes page 1 here, so whatever the loop adds belongs to page 2.
    TStringList lines{"P1", "end\f"};
    for (int i = 0; i < linesAfter; ++i)
        lines.Add("T" + std::to_string(i));
    TSpoolGrid grid;
    grid.LoadSpool(lines, 0);
    grid.ShowPage(1);
    QCOMPARE(grid.IsLastPage(), isLast);
    if (linesAfter > 0) {
        grid.ShowPage(2);
        QCOMPARE(grid.PageIndex(), 2);
        // The lines plus the blank row: one line after the break gives two rows, three give four.
        QCOMPARE(grid.RowCount(), linesAfter + 1);
        QVERIFY(grid.IsLastPage());
    }
}

void TestSpoolGridPaging::lineShapes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("isLast");
    // A form feed with text on both sides neither ends the page nor disappears. The width of 4
    // comes from "next", so the first row is padded by one cell.
    QTest::newRow("form feed inside a line is a character")
        << QByteArray("X\fY\nnext") << QStringList{"X<FF>Y.", "next", "...."} << true;
    // The line has no text, but its form feed still takes one column, so the page is one cell wide
    // and has the line's row plus the blank one.
    QTest::newRow("form feed alone: blank row that ends the page")
        << QByteArray("\f\nnext") << QStringList{".", "."} << false;
    QTest::newRow("empty line: blank row, page goes on")
        << QByteArray("a\n\nb") << QStringList{"a", ".", "b", "."} << true;
    QTest::newRow("final form feed counts for the width but stays empty")
        << QByteArray("ABC\f\nZ") << QStringList{"ABC.", "...."} << false;
    QTest::newRow("width of the longest line")
        << QByteArray("a\nabcde\nab") << QStringList{"a....", "abcde", "ab...", "....."} << true;
}

void TestSpoolGridPaging::lineShapes()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, rows);
    QFETCH(bool, isLast);
    TStringList lines;
    // The length is passed on explicitly, so the text is taken whole and does not depend on a
    // terminator.
    lines.SetText(std::string(text.constData(), static_cast<std::size_t>(text.size())));
    TSpoolGrid grid;
    TGridProbe probe(grid);
    grid.LoadSpool(lines, 0);
    grid.ShowPage(1);
    QCOMPARE(probe.Rows(), rows);
    QCOMPARE(grid.IsLastPage(), isLast);
}

void TestSpoolGridPaging::emptySpool()
{
    TSpoolGrid grid;
    TGridProbe probe(grid);
    grid.LoadSpool(FivePageLines(), 0);
    grid.ShowPage(2);
    // Page 2 stays in the cells after this call, so the next ShowPage still has three rows to
    // clear.
    grid.LoadSpool(TStringList{}, 0);
    probe.events.clear();
    grid.ShowPage(1);
    QCOMPARE(probe.Rows(), QStringList{"."});
    QVERIFY(grid.IsFirstPage());
    QVERIFY(grid.IsLastPage());
    // Nothing was shown, so the old number stays, although IsFirstPage is already true for the
    // page that was asked for.
    QCOMPARE(grid.PageIndex(), 2);
    QCOMPARE(probe.events, (QStringList{"E", "E", "E", "S1", "X"}));
}

void TestSpoolGridPaging::progressMaximumAddsPageRows()
{
    TSpoolGrid grid;
    TGridProbe probe(grid);
    grid.LoadSpool(FivePageLines(), 66);
    grid.ShowPage(2);
    // The maximum is the page asked for plus PageRows, 2 + 66 = 68.
    QVERIFY(probe.events.contains("S68"));
    // No blank rows are added after a page, whatever PageRows says.
    QCOMPARE(grid.RowCount(), 3);
}

void TestSpoolGridPaging::newPageLeavesNoStaleCellAndSelectsOrigin()
{
    TSpoolGrid grid;
    TGridProbe probe(grid);
    grid.LoadSpool(TStringList{"LONGLINE", "second", "third\f", "x"}, 0);
    grid.ShowPage(1);
    // Moves to a cell that page 2 will not have, so the selection would be out of range if it were
    // not reset.
    grid.MoveCurrent(5, 2);
    QCOMPARE(grid.CurrentCell(), (TGridCoord{5, 2}));
    grid.ShowPage(2);
    QCOMPARE(probe.Rows(), (QStringList{"x", "."}));
    QCOMPARE(grid.Selection(), (TGridRect{0, 0, 0, 0}));
    // Growing back over the old area shows nothing of the old page.
    grid.SetColCount(8);
    grid.SetRowCount(3);
    // Only (0,0) may hold text, the "x" of page 2. Any other text would be left over from the
    // larger page 1.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c)
            QVERIFY2(grid.Cells(c, r).empty() || (c == 0 && r == 0), qPrintable(QString("%1,%2").arg(c).arg(r)));
}

void TestSpoolGridPaging::cellsBeyondShrunkBoundsDoNotComeBack()
{
    TSpoolGrid grid;
    // Three lines and the blank row make four rows, which is why the grid is grown back to 4
    // below.
    grid.LoadSpool(TStringList{"abc", "def", "ghi"}, 0);
    grid.ShowPage(1);
    grid.SetRowCount(1); // a host shrinks the grid: the cells keep their texts
    grid.SetRowCount(4);
    // Shrinking and growing only hides cells, so the "h" of "ghi" is back at column 1, row 2.
    QCOMPARE(grid.Cells(1, 2), std::string("h"));
    // This time a new page is shown while the old rows are hidden. Clearing only the visible row
    // would let "h" return when the grid grows.
    grid.SetRowCount(1);
    grid.LoadSpool(TStringList{"x"}, 0);
    grid.ShowPage(1);
    grid.SetRowCount(4);
    grid.SetColCount(3);
    QCOMPARE(grid.Cells(1, 2), std::string());
}

void TestSpoolGridPaging::loadSpoolCopiesOrTakesOver()
{
    TSpoolGrid grid;
    TGridProbe probe(grid);
    // A named list stays with the caller, who may go on changing it, so the grid has to hold its
    // own copy.
    TStringList kept = FivePageLines();
    grid.LoadSpool(kept, 0);
    grid.ShowPage(1);
    kept.SetStrings(0, "changed");
    QCOMPARE(grid.Spool().Strings(0), std::string("AB")); // a copy

    grid.LoadSpool(TStringList{"new"}, 0);
    QCOMPARE(probe.Rows(), (QStringList{"AB", "C.", ".."})); // cells wait for ShowPage
    QCOMPARE(grid.Spool().ToVector(), std::vector<std::string>{"new"});

    // The argument is the list the grid already holds, so emptying the old list before reading the
    // new one would lose every line.
    grid.LoadSpool(grid.Spool(), 0); // its own list: nothing changes
    QCOMPARE(grid.Spool().ToVector(), std::vector<std::string>{"new"});
}

void TestSpoolGridPaging::setPageRowsMeasuresOnlyOnChange()
{
    TSpoolGrid grid;
    // An arbitrary width that a measurement would overwrite, so it shows whether one took place.
    grid.SetDefaultColWidth(3);
    grid.SetPageRows(0);
    QCOMPARE(grid.DefaultColWidth(), 3);
    // 0 was already the value and changed nothing; 66 is new, so the grid measures and replaces
    // the 3.
    grid.SetPageRows(66);
    QCOMPARE(grid.PageRows(), 66);
    const QFontMetrics metrics(grid.font());
    QCOMPARE(grid.DefaultColWidth(), metrics.horizontalAdvance(QLatin1Char('W')));
    QCOMPARE(grid.DefaultRowHeight(), metrics.height());
    grid.SetDefaultColWidth(3);
    // LoadSpool also sets PageRows, but 66 is the current value, so the width set by hand
    // survives.
    grid.LoadSpool(TStringList{}, 66);
    QCOMPARE(grid.DefaultColWidth(), 3);
}

void TestSpoolGridPaging::throwingHandlersDoNotStopPage()
{
    TSpoolGrid grid;
    bool ended = false;
    // The three handlers throw an EError, a standard exception and a plain int, so catching just
    // one family of exceptions would not protect the build.
    grid.SetOnProgressEvent([](TSpoolGrid*) { throw EError("boom"); });
    grid.SetOnProgressStart([](TSpoolGrid*, int) { throw std::runtime_error("boom"); });
    grid.SetOnProgressEnd([&](TSpoolGrid*) {
        // Set before the throw, so it proves that the end handler was reached in spite of the
        // earlier failures.
        ended = true;
        throw 42;
    });
    grid.LoadSpool(FivePageLines(), 0);
    grid.ShowPage(2);
    QVERIFY(ended);
    QCOMPARE(grid.PageIndex(), 2);
    // The second character of "DE" shows that page 2 was really filled, not merely numbered.
    QCOMPARE(grid.Cells(1, 0), std::string("E"));
    QVERIFY(grid.DefaultColWidth() > 0);
}

// Told on standard error, not dropped: once per page build, however many
// of its events fail.
void TestSpoolGridPaging::failingHandlerIsToldOncePerBuild()
{
    TSpoolGrid grid;
    grid.SetOnProgressEvent([](TSpoolGrid*) { throw EError("boom"); });
    grid.LoadSpool(FivePageLines(), 0);
    const QRegularExpression told(QStringLiteral("progresso.*boom"));
    // Turns any further matching warning into a test failure. Without it, a message for every
    // failing event would go unnoticed.
    QTest::failOnWarning(told);
    // Two builds in a row check that the limit of one message starts afresh with each build. Page
    // 3 alone raises five failing steps: one row cleared and four lines skipped.
    for (int page : {3, 2}) {
        // Accepts exactly one message and has to be set before the call that causes it. The test
        // also fails if the message never comes.
        QTest::ignoreMessage(QtWarningMsg, told);
        grid.ShowPage(page); // an event per row cleared and per line skipped, each failing
        QCOMPARE(grid.PageIndex(), page);
    }
}

// A page or a new spool asked for from inside a progress handler, while the
// grid is building, is refused; the page being built completes unharmed.
void TestSpoolGridPaging::requestsFromHandlersAreRefused()
{
    TSpoolGrid grid;
    grid.LoadSpool(FivePageLines(), 0);
    int refused = 0;
    // An accepted ShowPage would start a second build inside the first and call this handler
    // again, so the refusal is also what prevents endless nesting.
    grid.SetOnProgressEvent([&](TSpoolGrid* g) {
        try {
            g->LoadSpool(TStringList{}, 0);
        } catch (const EError&) {
            ++refused;
        }
        // A separate try block, so that the refusal of LoadSpool does not keep ShowPage from being
        // tried.
        try {
            g->ShowPage(1);
        } catch (const EError&) {
            ++refused;
        }
    });
    grid.SetOnProgressEnd([&](TSpoolGrid* g) { g->ShowPage(1); }); // refusal swallowed with the handler's error
    grid.ShowPage(3);
    QVERIFY(refused > 0);
    // The empty list offered by the handler was not taken, and all five lines are still there.
    QCOMPARE(grid.Spool().Count(), 5);
    QCOMPARE(grid.PageIndex(), 3);
    QCOMPARE(grid.Cells(0, 0), std::string("G"));
    // The build is closed properly even though its end handler let an exception out; otherwise the
    // call below would be refused too.
    QVERIFY(!grid.Building());
    grid.ShowPage(1); // accepted again once the build is over
    QCOMPARE(grid.PageIndex(), 1);
}

QTEST_MAIN(TestSpoolGridPaging)
#include "tst_spoolgrid_paging.moc"
