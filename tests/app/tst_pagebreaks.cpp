// "Salto pagina" in the window: the choice on the spool strip, the label's
// offer of a rule that breaks a one-page spool, the spool indexed again on
// the page of the line that was at the top, and the choice remembered. The
// rules themselves have their tests in tests/spool.

#include "windowfixture.h"

#include "pagebreakchoice.h"
#include "pagecursor.h"
#include "pagepreview.h"
#include "spooldocument.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QTextDocumentFragment>
#include <QToolButton>

namespace {

// Pages that begin with a form feed: "Titolo N" and three lines.
QByteArray StartPaged(int pages)
{
    QByteArray text;
    for (int p = 1; p <= pages; ++p) {
        text += "\fTitolo " + QByteArray::number(p) + "\r\n";
        for (int l = 1; l <= 3; ++l)
            text += "riga " + QByteArray::number(l) + "\r\n";
    }
    return text;
}

// A real choice in the combo box's list.
void ChooseInList(TPageBreakChoice* choice, TPageBreak kind)
{
    choice->showPopup();
    QAbstractItemView* view = choice->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const QModelIndex index = view->model()->index(choice->findData(static_cast<int>(kind)), 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    QCoreApplication::processEvents();
}

bool WaitForLabel(TFrmTabConversion& w, const QString& text)
{
    return QTest::qWaitFor([&] { return w.LblPage->text() == text; }, 5000);
}

} // namespace

class TestPageBreaks : public QObject {
    Q_OBJECT

private slots:
    void labelOffersTheRuleThatBreaksTheSpool();
    void choiceKeepsTheLineAtTheTop();
    void lineAtTheTopStaysAtTheTop();
    void choiceIsRemembered();
    void defaultShowsTheSpoolAsBefore();
    void previewConvertsTheFormFeedThatBeginsThePage();
};

void TestPageBreaks::labelOffersTheRuleThatBreaksTheSpool()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.txt"), "H=1\r\n" + StartPaged(5));
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    const QString offer = QStringLiteral("1 pagina — 4 salti pagina a inizio riga: ");
    QVERIFY2(QTest::qWaitFor([&] { return w.LblPage->toolTip() == offer + QStringLiteral("usarli"); }, 5000),
             qPrintable(w.LblPage->text()));
    QCOMPARE(QTextDocumentFragment::fromHtml(w.LblPage->text()).toPlainText(), offer + QStringLiteral("usarli"));
    // The default rule shows every byte of the line, its form feed too.
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("\fTitolo 1"));

    // One click on "usarli" (the text before it takes the click too, for a
    // strip too narrow to show it).
    const QFontMetrics metrics(w.LblPage->font());
    const int x = metrics.horizontalAdvance(offer) + metrics.horizontalAdvance(QStringLiteral("usa"));
    QTest::mouseClick(w.LblPage, Qt::LeftButton, {}, QPoint(x, w.LblPage->height() / 2));
    QVERIFY2(WaitForLabel(w, QStringLiteral("Pagina 1 di 5")), qPrintable(w.LblPage->text()));
    QCOMPARE(w.CbSaltoPagina->Rule(), TPageRule(TPageBreak::Start));
    QCOMPARE(w.CbSaltoPagina->currentText(), QStringLiteral("FF a inizio riga"));
    QVERIFY(w.LblPage->toolTip().isEmpty());
    // The form feed that begins the page is not shown.
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Titolo 1"));
    ClickButton(w.BtnPageSpoolForward);
    QVERIFY(WaitForLabel(w, QStringLiteral("Pagina 2 di 5")));
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Titolo 2"));
}

void TestPageBreaks::choiceKeepsTheLineAtTheTop()
{
    // "Titolo N" begins a page by the start rule; by the default rule only
    // every second page's last line ends with a form feed.
    QByteArray text;
    for (int p = 1; p <= 10; ++p) {
        text += "\fTitolo " + QByteArray::number(p) + "\r\nriga\r\n";
        text += p % 2 ? "fine\r\n" : "fine\f\r\n";
    }
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.txt"), "H=1\r\n" + text);
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    QVERIFY(WaitForLabel(w, QStringLiteral("Pagina 1 di 5")));
    w.PageCursor().GoTo(3);
    QVERIFY(WaitForLabel(w, QStringLiteral("Pagina 3 di 5")));
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("\fTitolo 5"));

    ChooseInList(w.CbSaltoPagina, TPageBreak::Start);
    QVERIFY2(WaitForLabel(w, QStringLiteral("Pagina 5 di 10")), qPrintable(w.LblPage->text()));
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Titolo 5"));
    QCOMPARE(w.SGSpool->Document()->PageRule(), TPageRule(TPageBreak::Start));

    // And back: the page of "Titolo 6" by the default rule is page 3.
    ClickButton(w.BtnPageSpoolForward);
    QVERIFY(WaitForLabel(w, QStringLiteral("Pagina 6 di 10")));
    ChooseInList(w.CbSaltoPagina, TPageBreak::End);
    QVERIFY2(WaitForLabel(w, QStringLiteral("Pagina 3 di 5")), qPrintable(w.LblPage->text()));
    QVERIFY(w.SGSpool->Document()->PageRule().IsDefault());
}

void TestPageBreaks::lineAtTheTopStaysAtTheTop()
{
    // Pages of 200 lines by the start rule, two of them to a page by the default rule.
    QByteArray text;
    for (int p = 1; p <= 4; ++p) {
        text += "\fTitolo " + QByteArray::number(p) + "\r\n";
        for (int l = 1; l < 200; ++l)
            text += "riga " + QByteArray::number(p) + "." + QByteArray::number(l) + (l == 199 && p % 2 == 0 ? "\f" : "") +
                    "\r\n";
    }
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.txt"), "H=1\r\n" + text);
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    QVERIFY(WaitForLabel(w, QStringLiteral("Pagina 1 di 2")));
    // Row 250 of page 1 is line 50 of the second page by the start rule.
    w.SGSpool->verticalScrollBar()->setValue(250);
    QCOMPARE(w.SGSpool->TopRow(), 250);
    ChooseInList(w.CbSaltoPagina, TPageBreak::Start);
    QVERIFY(WaitForLabel(w, QStringLiteral("Pagina 2 di 4")));
    QCOMPARE(w.SGSpool->TopRow(), 50);
    QCOMPARE(RowText(*w.SGSpool, 50), QByteArray("riga 2.50"));
}

void TestPageBreaks::choiceIsRemembered()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.conf")), QSettings::IniFormat);
    QVERIFY(StoredPageRule(settings).IsDefault());
    StorePageRule(settings, TPageRule(TPageBreak::Asa));
    QCOMPARE(StoredPageRule(settings), TPageRule(TPageBreak::Asa));
    settings.setValue(QStringLiteral("display/pageBreak"), QStringLiteral("sideways"));
    QVERIFY(StoredPageRule(settings).IsDefault());
}

void TestPageBreaks::defaultShowsTheSpoolAsBefore()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.txt"), "H=1\r\n" + PagedText(3));
    TFrmTabConversion& w = fx.Open();
    QVERIFY(w.CbSaltoPagina->Rule().IsDefault());
    QCOMPARE(w.CbSaltoPagina->currentText(), QStringLiteral("FF a fine riga"));
    QCOMPARE(w.CbSaltoPagina->count(), 4);
    ClickEntry(w.SpoolList, 0);
    // Several pages: no offer.
    QVERIFY(WaitForLabel(w, QStringLiteral("Pagina 1 di 3")));
    QVERIFY(w.SGSpool->Document()->PageRule().IsDefault());
}

void TestPageBreaks::previewConvertsTheFormFeedThatBeginsThePage()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.App(QStringLiteral("CvTable")), "\f=<NP>\r\n");
    fx.Write(fx.Spool("a.txt"), "H=1\r\n" + StartPaged(3));
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    ChooseInList(w.CbSaltoPagina, TPageBreak::Start);
    QVERIFY(WaitForLabel(w, QStringLiteral("Pagina 1 di 3")));
    ClickButton(w.BtnPageSpoolForward);
    QVERIFY(WaitForLabel(w, QStringLiteral("Pagina 2 di 3")));
    QTest::mouseClick(w.ChkAnteprima, Qt::LeftButton);
    // As the conversion writes it: the form feed that the grid does not show is converted too.
    QTRY_COMPARE(w.MemAnteprima->toPlainText(), QStringLiteral("<NP>Titolo 2\nriga 1\nriga 2\nriga 3"));
}

QTEST_MAIN(TestPageBreaks)
#include "tst_pagebreaks.moc"
