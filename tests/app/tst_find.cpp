// Find on the real window: the find bar below the grid, matches on any page
// reached as the arrows reach pages and framed, "Non trovato", case, F3 and
// Shift+F3 repeating whatever search came last, Esc and a new search
// cancelling the one under way without holding up the window, a text too
// long to search, a match past the grid's columns, and a file that changed.

#include "findhelpers.h"
#include "windowfixture.h"

#include "spooldocument.h"

#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTimer>

#include <climits>
#include <functional>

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

// How long `action` keeps the window from taking its events: from the start
// of the action until a timer posted right after it fires. What was pending
// before (paints) is done first, so that it is not counted.
qint64 WindowHeldMs(const std::function<void()>& action)
{
    QTest::qWait(50);
    QElapsedTimer clock;
    clock.start();
    action();
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    (void)QTest::qWaitFor([&] { return answered; }, 10000);
    return clock.elapsed();
}

// "A"x4095, "B", "A"x4095: every place of a line of "A" looks like a match
// until its middle. (Shorter than the longest text the bar takes, so that
// laying out the field is not what is timed.)
QString SlowPattern()
{
    const QString half(4095, QLatin1Char('A'));
    return half + QLatin1Char('B') + half;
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
    void cancellingNeverHoldsUpTheWindow();
    void tooLongTextIsRefused();
    void matchPastTheGridsColumnsSaysWhere();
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

void TestFind::cancellingNeverHoldsUpTheWindow()
{
    // The slowest pattern there is, over a long line of "A": whatever
    // cancels it (Esc, a new search, F3 again and again, another file) gives
    // the window back at once, without waiting for the search to notice.
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.txt"), "H=1\r\n" + QByteArray(16 << 20, 'A') + "\r\n");
    fx.Write(fx.Spool("b.txt"), FindText());
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    QVERIFY(QTest::qWaitFor([&] { return w.SGSpool->Document()->Progress().complete; }, 30000));
    QTest::keySequence(&w, QKeySequence(Qt::CTRL | Qt::Key_F));
    w.FindBar->EdtFind->setText(SlowPattern());
    const auto search = [&w] { QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return); };
    // Loose bounds, for a busy machine and the sanitizers: the window answers
    // in a few milliseconds; waiting for the worker took seconds.
    constexpr qint64 kAtOnceMs = 300;

    search();
    QVERIFY(w.Find().Finder().Running());
    const qint64 esc = WindowHeldMs([&w] { QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Escape); });
    QVERIFY(!w.Find().Finder().Running());
    QCOMPARE(w.FindBar->Status(), QString());
    QVERIFY2(esc < kAtOnceMs, qPrintable(QStringLiteral("Esc held the window %1 ms").arg(esc)));

    search();
    w.FindBar->ChkMatchCase->setChecked(true);
    const qint64 newSearch = WindowHeldMs(search);
    QVERIFY(w.Find().Finder().Running());
    QVERIFY2(newSearch < kAtOnceMs, qPrintable(QStringLiteral("a new search held the window %1 ms").arg(newSearch)));

    const qint64 fiveF3 = WindowHeldMs([&w] {
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(w.FindBar->EdtFind, Qt::Key_F3);
    });
    QVERIFY2(fiveF3 < kAtOnceMs, qPrintable(QStringLiteral("five F3 held the window %1 ms").arg(fiveF3)));

    const qint64 otherFile = WindowHeldMs([&w] { ClickEntry(w.SpoolList, 1); });
    QVERIFY(!w.Find().Finder().Running());
    QVERIFY2(otherFile < kAtOnceMs, qPrintable(QStringLiteral("another file held the window %1 ms").arg(otherFile)));
    qInfo("window held: Esc %lld ms, a new search %lld ms, five F3 %lld ms, another file %lld ms", esc, newSearch,
          fiveF3, otherFile);
    // No answer of a cancelled search ever shows.
    QTest::qWait(200);
    QCOMPARE(Framed(*w.SGSpool), TFrame{});
}

void TestFind::tooLongTextIsRefused()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenFind(fx);
    Type(w, QStringLiteral("Tot"));
    const QString longest(TFindBar::kLongestText, QLatin1Char('x'));
    // Pasted past the limit: refused whole, the text before kept, and said.
    QGuiApplication::clipboard()->setText(longest);
    QTest::keySequence(w.FindBar->EdtFind, QKeySequence::Paste);
    QCOMPARE(w.FindBar->EdtFind->text(), QStringLiteral("Tot"));
    QCOMPARE(w.FindBar->Status(), QStringLiteral("Testo troppo lungo: si possono cercare al massimo 32.767 caratteri"));
    // As long as the limit: taken whole, not cut.
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_A, Qt::ControlModifier);
    QTest::keySequence(w.FindBar->EdtFind, QKeySequence::Paste);
    QCOMPARE(w.FindBar->EdtFind->text(), longest);
    QCOMPARE(w.FindBar->Status(), QString());
    // One more typed is refused too.
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Y);
    QCOMPARE(w.FindBar->EdtFind->text(), longest);
    QVERIFY(w.FindBar->Status().startsWith(QStringLiteral("Testo troppo lungo")));
}

void TestFind::matchPastTheGridsColumnsSaysWhere()
{
    // A line longer than the grid's int columns is gigabytes long: the
    // finder's answer for a match there is given as the worker gives it.
    TAppFixture fx;
    TFrmTabConversion& w = OpenFind(fx);
    Type(w, QStringLiteral("Fattura"));
    QTest::keyClick(w.FindBar->EdtFind, Qt::Key_Return);
    QVERIFY(Settled(w));
    QTRY_COMPARE(Framed(*w.SGSpool), (TFrame{0, 0, 7}));
    TSearchHit hit;
    hit.page = 3;
    hit.row = 2;
    hit.col = std::uint64_t{INT_MAX};
    hit.length = 7;
    emit w.Find().Finder().Found(hit);
    QTRY_COMPARE(w.FindBar->Status(), QStringLiteral("Pagina 3, riga 3: trovato alla colonna 2.147.483.648, "
                                                     "oltre le colonne che la griglia mostra"));
    QCOMPARE(w.SGSpool->PageIndex(), 3);
    QCOMPARE(Framed(*w.SGSpool), TFrame{});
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
