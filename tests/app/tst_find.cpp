// Find on the real window: the find bar below the grid, matches on any page
// reached as the arrows reach pages and framed, "Non trovato", case, F3 and
// Shift+F3 repeating whatever search came last, Esc and a new search
// cancelling the one under way, and a file that changed.

#include "findhelpers.h"
#include "windowfixture.h"

#include "spooldocument.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Five pages; "Totale" on pages 3 and 5, "CITTÀ" (code page 1252) on page 4.
QByteArray FindText()
{
    return "H=1\r\n"
           "Fattura 1001\r\nCliente Rossi\f\r\n"
           "Fattura 1002\r\nCliente Bianchi\f\r\n"
           "Fattura 1003\r\nRighe 4\r\n    Totale 12,00\f\r\n"
           "Fattura 1004\r\nSede: CITT\xC0 di Castello\f\r\n"
           "Riepilogo Totale generale\r\nfine\r\n";
}

TFrmTabConversion& OpenFind(TAppFixture& fx)
{
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.txt"), FindText());
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    (void)QTest::qWaitFor([&] { return w.SGSpool->Document()->Progress().complete; }, 5000);
    return w;
}

} // namespace

class TestFind : public QObject {
    Q_OBJECT

private slots:
    void findsAcrossPagesBothWays();
    void notFoundSaysSoAndMovesNothing();
    void caseWithAndWithoutRegard_data();
    void caseWithAndWithoutRegard();
    void characterOutsideTheCodePage();
    void escCancelsAndThenCloses();
    void newSearchCancelsTheOneUnderWay();
    void oneByteSearchFromElsewhereIsRepeatedByF3();
    void clickDropsTheFrame();
    void changedFileIsOfferedForANewRead();
};

void TestFind::findsAcrossPagesBothWays()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenFind(fx);
    Type(w, QStringLiteral("totale"));
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return);
    QTRY_COMPARE(w.SGSpool->PageIndex(), 3);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{2, 4, 6}));
    QCOMPARE(w.SGSpool->Col(), 4);
    QCOMPARE(w.SGSpool->Row(), 2);
    // Reached as an arrow reaches a page.
    QVERIFY(w.BtnPageSpoolBack->isEnabled());
    QVERIFY(w.BtnPageSpoolForward->isEnabled());
    QCOMPARE(w.LblPage->text(), QStringLiteral("Pagina 3 di 5"));
    QCOMPARE(w.FindBar->Status(), QString());

    // Enter again, then F3 from the grid: the next ones, then round again.
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return);
    QTRY_COMPARE(w.SGSpool->PageIndex(), 5);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{0, 10, 6}));
    QVERIFY(!w.BtnPageSpoolForward->isEnabled());
    w.SGSpool->setFocus();
    QTest::keyClick(w.SGSpool, Qt::Key_F3);
    QTRY_COMPARE(w.SGSpool->PageIndex(), 3);
    QTRY_COMPARE(w.FindBar->Status(), QStringLiteral("Ricominciata dall'inizio"));
    QTest::keyClick(w.SGSpool, Qt::Key_F3, Qt::ShiftModifier);
    QTRY_COMPARE(w.SGSpool->PageIndex(), 5);
    QTRY_COMPARE(w.FindBar->Status(), QStringLiteral("Ricominciata dalla fine"));
    QTest::keyClick(w.SGSpool, Qt::Key_F3, Qt::ShiftModifier);
    QTRY_COMPARE(w.SGSpool->PageIndex(), 3);
    QVERIFY(Settled(w));
    QCOMPARE(w.FindBar->Status(), QString());
    QVERIFY(fx.boxes.Errors().isEmpty());
}

void TestFind::notFoundSaysSoAndMovesNothing()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenFind(fx);
    ClickButton(w.BtnPageSpoolForward);
    Type(w, QStringLiteral("Verdi"));
    ClickButton(w.FindBar->BtnFindNext);
    QTRY_COMPARE(w.FindBar->Status(), QStringLiteral("Non trovato"));
    QCOMPARE(w.SGSpool->PageIndex(), 2);
    QCOMPARE(Framed(*w.SGSpool), TFrame{});
    // Editing the text clears the old answer.
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Backspace);
    QCOMPARE(w.FindBar->Status(), QString());
}

void TestFind::caseWithAndWithoutRegard_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("page");
    QTest::newRow("any case") << "TOTALE" << false << 3;
    QTest::newRow("case counts") << "TOTALE" << true << 0;
    QTest::newRow("accented, any case") << "città" << false << 4;
    QTest::newRow("accented, case counts") << "città" << true << 0;
    QTest::newRow("accented, exact") << "CITTÀ" << true << 4;
}

void TestFind::caseWithAndWithoutRegard()
{
    QFETCH(QString, text);
    QFETCH(bool, matchCase);
    QFETCH(int, page);
    TAppFixture fx;
    TFrmTabConversion& w = OpenFind(fx);
    Type(w, text, matchCase);
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return);
    QVERIFY(Settled(w));
    if (page == 0) {
        QTRY_COMPARE(w.FindBar->Status(), QStringLiteral("Non trovato"));
        QCOMPARE(w.SGSpool->PageIndex(), 1);
    } else {
        QTRY_COMPARE(w.SGSpool->PageIndex(), page);
        QTRY_VERIFY(Framed(*w.SGSpool).length == text.size());
    }
}

void TestFind::characterOutsideTheCodePage()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenFind(fx);
    Type(w, QStringLiteral("Dvořák"));
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return);
    QCOMPARE(w.FindBar->Status(), QStringLiteral("Il carattere \"ř\" non esiste nella codifica dello spool"));
    QVERIFY(!w.Find().Finder().Running());
}

void TestFind::escCancelsAndThenCloses()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenFind(fx);
    Type(w, QStringLiteral("Totale"));
    // Esc before the worker's answer is taken in: it is never shown.
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return);
    QVERIFY(w.Find().Finder().Running());
    QCOMPARE(w.FindBar->Status(), QStringLiteral("Ricerca in corso…"));
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Escape);
    QVERIFY(!w.Find().Finder().Running());
    QCOMPARE(w.FindBar->Status(), QString());
    QVERIFY(w.FindBar->isVisible());
    QTest::qWait(100);
    QCOMPARE(w.SGSpool->PageIndex(), 1);
    QCOMPARE(Framed(*w.SGSpool), TFrame{});
    // With nothing under way, Esc closes the bar and the grid takes the focus.
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Escape);
    QVERIFY(!w.FindBar->isVisible());
    QTRY_VERIFY(w.SGSpool->hasFocus());
}

void TestFind::newSearchCancelsTheOneUnderWay()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenFind(fx);
    Type(w, QStringLiteral("Totale"));
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return);
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.FindBar->EdtFind, QStringLiteral("Bianchi"));
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return);
    QVERIFY(Settled(w));
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{1, 8, 7}));
    QCOMPARE(w.SGSpool->PageIndex(), 2);
    QTest::qWait(100);
    QCOMPARE(w.SGSpool->PageIndex(), 2);
}

void TestFind::oneByteSearchFromElsewhereIsRepeatedByF3()
{
    // How a character chosen in another panel is found: one byte, from the
    // start of the text; F3 then goes on with it, not with the bar's text.
    TAppFixture fx;
    TFrmTabConversion& w = OpenFind(fx);
    Type(w, QStringLiteral("Fattura"));
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return);
    QVERIFY(Settled(w));
    w.Find().StartSearch(std::string(1, 'T'), nullptr, TSearchDirection::Forward, {});
    QTRY_COMPARE(w.SGSpool->PageIndex(), 3);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{2, 4, 1}));
    w.SGSpool->setFocus();
    QTest::keyClick(w.SGSpool, Qt::Key_F3);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{1, 8, 1}));
    QCOMPARE(w.SGSpool->PageIndex(), 4);
    QTest::keyClick(w.SGSpool, Qt::Key_F3);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{1, 9, 1}));
    QCOMPARE(w.SGSpool->PageIndex(), 4);
    // The bar's own text is searched again once Enter asks for it: from
    // here on, round to page 1.
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return);
    QTRY_COMPARE(w.SGSpool->PageIndex(), 1);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{0, 0, 7}));
    QCOMPARE(w.FindBar->Status(), QStringLiteral("Ricominciata dall'inizio"));
}

void TestFind::clickDropsTheFrame()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenFind(fx);
    Type(w, QStringLiteral("Rossi"));
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return);
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{1, 8, 5}));
    const QRect cell = w.SGSpool->CellRect(0, 0);
    QTest::mouseClick(w.SGSpool->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(Framed(*w.SGSpool), TFrame{});
    QCOMPARE(w.SGSpool->Col(), 0);
}

void TestFind::changedFileIsOfferedForANewRead()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenFind(fx);
    fx.boxes.Choose({QStringLiteral("No")});
    QFile file(fx.Spool("a.txt"));
    QVERIFY(file.resize(40));
    Type(w, QStringLiteral("Totale"));
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return);
    QTRY_COMPARE(fx.boxes.Questions().size(), 1);
    QVERIFY(fx.boxes.Questions().front().contains(QStringLiteral("Rileggerlo ora?")));
    QCOMPARE(w.SGSpool->PageIndex(), 1);
    QVERIFY(fx.boxes.Errors().isEmpty());
}

QTEST_MAIN(TestFind)
#include "tst_find.moc"
