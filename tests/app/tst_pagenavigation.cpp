// Moving through a spool like a document in the window: the page label, the
// page keys, "Vai a pagina", and the arrows' tooltips. The page cursor
// behind them has its own tests (tests/spool).

#include "windowfixture.h"

#include "gotopagedialog.h"
#include "pagecursor.h"
#include "spooldocument.h"
#include "spoolreaders.h"
#include "../modaldriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The window on page 1 of a spool of `pages` pages, fully indexed.
TFrmTabConversion& OpenPaged(TAppFixture& fx, int pages)
{
    // The spool is written before the window opens, so that entry 0 is there to be clicked.
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.txt"), "H=1\r\n" + PagedText(pages));
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    // The label says the count once the index has it.
    (void)QTest::qWaitFor([&] { return w.LblPage->text() == QStringLiteral("Pagina 1 di %1").arg(pages); }, 5000);
    // The result of the wait is dropped, so after 5 seconds the window is returned even if the
    // label never showed the count. A test that depends on the count compares the label itself.
    return w;
}

// The keys go to the given widget, not to the window, so the caller decides where in the window
// they arrive. Pending events are handled before returning, which lets callers compare the
// window's state straight away.
void PressKeys(QWidget* target, const QKeySequence& keys)
{
    QTest::keySequence(target, keys);
    QCoreApplication::processEvents();
}

} // namespace

class TestPageNavigation : public QObject {
    Q_OBJECT

private slots:
    void keysMoveAsTheArrows_data();
    void keysMoveAsTheArrows();
    void keysDoNothingWithNothingShown();
    void arrowsNameTheirKeys();
    void goToPageAsksAndRefuses();
    void goToPageCancelled();
    void parsePage_data();
    void parsePage();
    void pagePastTheLastIsRefused();
};

// Each row holds an object name that the test looks up with findChild. Renaming one of these
// widgets makes the lookup return null and the row fail before a key is pressed.
void TestPageNavigation::keysMoveAsTheArrows_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("grid focused") << "SGSpool";
    QTest::newRow("file list focused") << "SpoolList";
    QTest::newRow("header list focused") << "vlsSpool";
}

void TestPageNavigation::keysMoveAsTheArrows()
{
    QFETCH(QString, focus);
    TAppFixture fx;
    TFrmTabConversion& w = OpenPaged(fx, 5);
    QCOMPARE(w.LblPage->text(), QStringLiteral("Pagina 1 di 5"));
    QWidget* target = w.findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    // Focus may arrive only after the window system has answered, hence a wait instead of a single
    // check.
    QTRY_VERIFY(target->hasFocus());

    // `page`, `back` and `forward` are what is expected after the keys have been pressed. The
    // steps share one window, so each starts on the page where the step before it ended and their
    // order matters.
    struct TStep {
        QKeySequence keys;
        int page;
        bool back;
        bool forward;
    };
    // From page 1 the pages run 1, 2, 3, 5, 5, 4, 1. The Shift keys jump to the last and the first
    // page, and the two steps pressed against a disabled arrow must leave the page as it is.
    const TStep steps[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), 1, false, true}, // Back is disabled: nothing happens
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 2, true, true},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 3, true, true},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown), 5, true, false},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 5, true, false}, // Forward is disabled
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), 4, true, true},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp), 1, false, true},
    };
    for (const TStep& step : steps) {
        PressKeys(target, step.keys);
        QCOMPARE(w.SGSpool->PageIndex(), step.page);
        // The index alone could be right over stale content, so the first row of text is compared
        // too: on page 3 it reads "Pagina 3 riga 1".
        QCOMPARE(RowText(*w.SGSpool, 0), "Pagina " + QByteArray::number(step.page) + " riga 1");
        QCOMPARE(w.BtnPageSpoolBack->isEnabled(), step.back);
        QCOMPARE(w.BtnPageSpoolForward->isEnabled(), step.forward);
        QCOMPARE(w.LblPage->text(), QStringLiteral("Pagina %1 di 5").arg(step.page));
    }
    // Pressing a key past either end must pass silently, with no error box.
    QVERIFY(fx.boxes.Errors().isEmpty());
}

void TestPageNavigation::keysDoNothingWithNothingShown()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    TFrmTabConversion& w = fx.Open();
    w.SGSpool->setFocus();
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp), QKeySequence(Qt::CTRL | Qt::Key_G)})
        PressKeys(w.SGSpool, keys);
    // Ctrl+G is among the keys sent, and with no spool shown it must not bring up the page dialog.
    QVERIFY(!QApplication::activeModalWidget());
    // A grid with nothing to show still counts one row, so 1 is the empty state here, not a line
    // of text.
    QCOMPARE(w.SGSpool->RowCount(), 1);
    QCOMPARE(w.LblPage->text(), QString());
    QVERIFY(fx.boxes.Errors().isEmpty());
}

void TestPageNavigation::arrowsNameTheirKeys()
{
    TAppFixture fx;
    TFrmTabConversion& w = fx.Open();
    // Only the key names are looked for, in the Italian form the operator reads ("Maiusc" for
    // Shift), so the rest of the tooltip can be reworded freely.
    QVERIFY(w.BtnPageSpoolForward->toolTip().contains(QStringLiteral("Ctrl+Pag↓")));
    QVERIFY(w.BtnPageSpoolForward->toolTip().contains(QStringLiteral("Ctrl+Maiusc+Pag↓")));
    QVERIFY(w.BtnPageSpoolBack->toolTip().contains(QStringLiteral("Ctrl+Pag↑")));
    QVERIFY(w.BtnPageSpoolBack->toolTip().contains(QStringLiteral("Ctrl+Maiusc+Pag↑")));
}

void TestPageNavigation::goToPageAsksAndRefuses()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenPaged(fx, 12);
    w.SGSpool->setFocus();
    QStringList refusals;
    // The first lambda brings the dialog up and the second drives it. A check that fails inside a
    // lambda returns from that lambda only, so the outcome is checked again after the run.
    const TModalRun run = RunModal<TGoToPageDialog>(
        [&] { PressKeys(w.SGSpool, QKeySequence(Qt::CTRL | Qt::Key_G)); },
        [&](TGoToPageDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Vai a pagina"));
            QCOMPARE(dialog.EdtPage->text(), QStringLiteral("1"));
            // A line edit has keyboard focus only in the active window, so the dialog is made
            // active before the focus is waited for.
            QApplication::setActiveWindow(&dialog);
            QTRY_VERIFY(dialog.EdtPage->hasFocus());
            // Typing at once replaces the page shown.
            for (const char* typed : {"abc", "13", "0"}) {
                QTest::keyClicks(dialog.EdtPage, typed);
                QTest::keyClick(dialog.EdtPage, Qt::Key_Return);
                QVERIFY(dialog.isVisible());
                QVERIFY(dialog.LblRefusal->isVisible());
                // The label is reused for the next refusal, so its text is copied now and compared
                // after the dialog has closed.
                refusals.append(dialog.LblRefusal->text());
            }
            // The refusals above went through Return; the accepted number goes through the button,
            // so both ways of confirming are used.
            QTest::keyClicks(dialog.EdtPage, "9");
            QTest::mouseClick(dialog.BtnOk, Qt::LeftButton);
        });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(refusals.size(), 3);
    QCOMPARE(refusals.at(0), QStringLiteral("\"abc\" non è un numero di pagina: scrivere un numero da 1 a 12."));
    // This also shows that typing replaces a refused text: had "abc" stayed in the field, the
    // second refusal would name "abc13".
    QVERIFY(refusals.at(1).startsWith(QStringLiteral("\"13\" non")));
    QCOMPARE(w.SGSpool->PageIndex(), 9);
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 9 riga 1"));
    QVERIFY(w.BtnPageSpoolBack->isEnabled());
    QVERIFY(w.BtnPageSpoolForward->isEnabled());
    QCOMPARE(w.LblPage->text(), QStringLiteral("Pagina 9 di 12"));
}

void TestPageNavigation::goToPageCancelled()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenPaged(fx, 3);
    const TModalRun run = RunModal<TGoToPageDialog>([&] { PressKeys(w.SpoolList, QKeySequence(Qt::CTRL | Qt::Key_G)); },
                                                    [&](TGoToPageDialog& dialog) {
                                                        // 2 is a valid page of the 3, so staying on page 1
                                                        // can only come from Escape.
                                                        QTest::keyClicks(dialog.EdtPage, "2");
                                                        QTest::keyClick(dialog.EdtPage, Qt::Key_Escape);
                                                    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(w.SGSpool->PageIndex(), 1);
}

// An expected page of 0 stands for a refused text, and a page count of 0 for a count not known
// yet, which sets no upper bound.
void TestPageNavigation::parsePage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("page");
    QTest::newRow("plain") << "7" << 12 << 7;
    QTest::newRow("blanks around") << " 12 " << 12 << 12;
    // A point is accepted as a thousands separator when three digits follow it. The "4.5" row
    // below is refused, not read as 45.
    QTest::newRow("thousands as the label writes them") << "45.000" << 45000 << 45000;
    QTest::newRow("past the count") << "13" << 12 << 0;
    QTest::newRow("zero") << "0" << 12 << 0;
    QTest::newRow("negative") << "-1" << 12 << 0;
    QTest::newRow("letters") << "3a" << 12 << 0;
    QTest::newRow("empty") << "" << 12 << 0;
    QTest::newRow("a stray point") << "4.5" << 12 << 0;
    QTest::newRow("count not known yet") << "4000000" << 0 << 4000000;
    // The count is 0 here, so it is not the count that refuses the number: 9999999999 is above
    // 2147483647, the largest 32-bit int.
    QTest::newRow("past an int") << "9999999999" << 0 << 0;
}

void TestPageNavigation::parsePage()
{
    QFETCH(QString, text);
    QFETCH(int, pageCount);
    QFETCH(int, page);
    QCOMPARE(TGoToPageDialog::ParsePage(text, pageCount), page);
}

void TestPageNavigation::pagePastTheLastIsRefused()
{
    // Before the index knows the count, any number is taken; one past the
    // last page is refused once found out, and the page shown stays.
    TAppFixture fx;
    TFrmTabConversion& w = OpenPaged(fx, 4);
    // Page 2 is neither the first nor the last, so a fallback to either end would be told apart
    // from staying put.
    ClickButton(w.BtnPageSpoolForward);
    // The cursor is called directly because the dialog would refuse 9 itself, knowing that there
    // are 4 pages.
    w.PageCursor().GoTo(9);
    QCOMPARE(fx.boxes.Errors(), QStringList{"La pagina 9 non esiste: lo spool ha 4 pagine."});
    QCOMPARE(w.SGSpool->PageIndex(), 2);
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 2 riga 1"));
    QVERIFY(w.BtnPageSpoolBack->isEnabled());
    QVERIFY(w.BtnPageSpoolForward->isEnabled());
}

QTEST_MAIN(TestPageNavigation)
#include "tst_pagenavigation.moc"
