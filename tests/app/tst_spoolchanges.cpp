// The spool shown changed by another program while the window shows it:
// noticed when it happens (the file is watched), told once per change with
// the note beside the arrows, read again on the page the operator was on;
// after "No", a window that says the file is not shown until F5 or a click
// on the note; a spool still being written grows with no question; a spool
// replaced by a rename is the same file changed.

#include "windowfixture.h"

#include "pagecursor.h"
#include "spoolchangehandling.h"
#include "spooldocument.h"

#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QToolButton>

namespace {

// Within a second of the change, with room for a slow machine.
constexpr int kNoticeMs = 2000;

// Runs `script` in a shell of its own with the file as $1: another program
// changing the file.
void RunOther(const QString& script, const QString& file)
{
    QProcess other;
    other.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), file});
    QVERIFY(other.waitForFinished(10000));
    QCOMPARE(other.exitCode(), 0);
}

// Rewrites the bytes at `offset` in place with `bytes` of the same length,
// then puts the modification time back as it was: only the change time
// tells.
void RewriteKeepingTime(const QString& file, qint64 offset, const QByteArray& bytes)
{
    // On a coarse clock the change time could otherwise fall in the tick of
    // the file's writing.
    QTest::qWait(30);
    RunOther(QStringLiteral("touch -r \"$1\" \"$1.ref\" && printf '%1' | dd of=\"$1\" bs=1 seek=%2 conv=notrunc "
                            "2>/dev/null && touch -r \"$1.ref\" \"$1\" && rm \"$1.ref\"")
                 .arg(QString::fromLatin1(bytes))
                 .arg(offset),
             file);
}

TFrmTabConversion& ShowFirst(TAppFixture& fx, const QByteArray& bytes)
{
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.txt"), bytes);
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    w.SGSpool->Document()->WaitForIndex();
    QCoreApplication::processEvents();
    return w;
}

void GoToPage(TFrmTabConversion& w, int N)
{
    while (w.SGSpool->PageIndex() < N)
        ClickButton(w.BtnPageSpoolForward);
    QCOMPARE(w.SGSpool->PageIndex(), N);
}

} // namespace

class TestSpoolChanges : public QObject {
    Q_OBJECT

private slots:
    void rewriteInPlaceIsNoticedAtOnce();
    void readAgainOnThePageAskedFor();
    void noLeavesAWindowThatSaysSo();
    void oneQuestionPerChange();
    void replacedByARenameIsTheFileChanged_data();
    void replacedByARenameIsTheFileChanged();
    void appendedPageNeedsNoQuestion();
    void growthThatRewritesIsAsked();
};

void TestSpoolChanges::rewriteInPlaceIsNoticedAtOnce()
{
    // "2024" becomes "1999" on page 3, same length, the modification time
    // put back: the note comes without any page turn, and "Sì" reads the
    // file again on page 3.
    TAppFixture fx;
    const QByteArray text = "H=1\r\n" + PagedText(5);
    TFrmTabConversion& w = ShowFirst(fx, text);
    GoToPage(w, 3);
    fx.boxes.Choose({QStringLiteral("Sì")});
    RewriteKeepingTime(fx.Spool("a.txt"), text.indexOf("Pagina 3 riga 2"), "PAGINA");
    QTRY_COMPARE_WITH_TIMEOUT(fx.boxes.Questions().size(), 1, kNoticeMs);
    QVERIFY(fx.boxes.Questions().front().endsWith(QStringLiteral("Rileggerlo ora?")));
    QTRY_COMPARE(RowText(*w.SGSpool, 1), QByteArray("PAGINA 3 riga 2"));
    QCOMPARE(w.SGSpool->PageIndex(), 3);
    QCOMPARE(w.LblFileChanged->text(), QString());
    QTest::qWait(300);
    QCOMPARE(fx.boxes.Questions().size(), 1);
    QVERIFY(fx.boxes.Errors().isEmpty());
}

void TestSpoolChanges::readAgainOnThePageAskedFor()
{
    // The change found by a page turn: read again, the window goes to the
    // page asked for; a spool that has fewer pages now, to its last.
    TAppFixture fx;
    const QByteArray text = "H=1\r\n" + PagedText(5);
    TFrmTabConversion& w = ShowFirst(fx, text);
    GoToPage(w, 2);
    fx.boxes.Choose({QStringLiteral("Sì")});
    QFile file(fx.Spool("a.txt"));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(text.indexOf("Pagina 4 riga 1"))); // pages 1 to 3 left
    file.close();
    ClickButton(w.BtnPageSpoolForward);
    QTRY_COMPARE(fx.boxes.Questions().size(), 1);
    QTRY_COMPARE(w.SGSpool->PageIndex(), 3);
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 3 riga 1"));
    QTRY_COMPARE(w.LblPage->text(), QStringLiteral("Pagina 3 di 3"));

    // Cut to two pages while on page 3: back to the last page there is.
    fx.boxes.Choose({QStringLiteral("Sì")});
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(text.indexOf("Pagina 3 riga 1")));
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(fx.boxes.Questions().size(), 2, kNoticeMs);
    QTRY_COMPARE(w.LblPage->text(), QStringLiteral("Pagina 2 di 2"));
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 2 riga 1"));
    QVERIFY(fx.boxes.Errors().isEmpty());
}

void TestSpoolChanges::noLeavesAWindowThatSaysSo()
{
    TAppFixture fx;
    const QByteArray text = "H=1\r\n" + PagedText(5);
    TFrmTabConversion& w = ShowFirst(fx, text);
    GoToPage(w, 2);
    fx.boxes.Choose({QStringLiteral("No")});
    RewriteKeepingTime(fx.Spool("a.txt"), text.indexOf("Pagina 2 riga 1"), "PAGINA");
    QTRY_COMPARE_WITH_TIMEOUT(fx.boxes.Questions().size(), 1, kNoticeMs);

    // Nothing of the file shown, and every control says so.
    auto* notShown = w.SGSpool->viewport()->findChild<QLabel*>(QStringLiteral("LblSpoolNotShown"));
    QVERIFY(notShown && notShown->isVisible());
    QVERIFY(notShown->text().contains(QStringLiteral("è cambiato da quando è stato aperto e non è mostrato")));
    QCOMPARE(notShown->geometry(), w.SGSpool->viewport()->rect());
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray());
    QCOMPARE(w.LblPage->text(), QString());
    QVERIFY(!w.BtnPageSpoolBack->isEnabled());
    QVERIFY(!w.BtnPageSpoolForward->isEnabled());
    QVERIFY(!w.ProgressBar1->isVisible());
    QVERIFY(w.LblFileChanged->text().contains(QStringLiteral("non è mostrato")));
    QCOMPARE(w.SpoolList->SelectedName(), std::string("a.txt"));

    // F5 reads it again, on the page the operator was on.
    QTest::keyClick(&w, Qt::Key_F5);
    QTRY_COMPARE(RowText(*w.SGSpool, 0), QByteArray("PAGINA 2 riga 1"));
    QCOMPARE(w.SGSpool->PageIndex(), 2);
    QVERIFY(!notShown->isVisible());
    QCOMPARE(w.LblFileChanged->text(), QString());

    // A click on the note does the same.
    RewriteKeepingTime(fx.Spool("a.txt"), text.indexOf("Pagina 2 riga 1"), "pagina");
    QTRY_COMPARE_WITH_TIMEOUT(fx.boxes.Questions().size(), 2, kNoticeMs);
    QTRY_VERIFY(notShown->isVisible());
    // On the note's text, which starts after its margin.
    QTest::mouseClick(w.LblFileChanged, Qt::LeftButton, {},
                      QPoint(w.LblFileChanged->contentsRect().left() + 4, w.LblFileChanged->height() / 2));
    QTRY_COMPARE(RowText(*w.SGSpool, 0), QByteArray("pagina 2 riga 1"));
    QCOMPARE(w.SGSpool->PageIndex(), 2);
    QVERIFY(fx.boxes.Errors().isEmpty());
}

void TestSpoolChanges::oneQuestionPerChange()
{
    // "Anteprima" reads the page again at every change of CvTable, the
    // grid at every paint, the index once: the operator is asked once.
    TAppFixture fx;
    const QByteArray text = "H=1\r\n" + PagedText(3);
    TFrmTabConversion& w = ShowFirst(fx, text);
    ClickButton(w.ChkAnteprima);
    QVERIFY(w.ChkAnteprima->isChecked());
    fx.boxes.Choose({QStringLiteral("No")});
    QFile file(fx.Spool("a.txt"));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(20));
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(fx.boxes.Questions().size(), 1, kNoticeMs);
    for (int change = 0; change < 4; ++change) {
        fx.Write(fx.App("CvTable"), "\xE9=e'\r\n" + QByteArray(change + 1, 'x') + "=y\r\n");
        QTest::qWait(1100);
    }
    ClickButton(w.ChkAnteprima);
    w.SGSpool->viewport()->repaint();
    ClickButton(w.BtnPageSpoolForward);
    QTest::qWait(300);
    QCOMPARE(fx.boxes.Questions().size(), 1);
    QVERIFY(fx.boxes.Errors().isEmpty());
}

void TestSpoolChanges::replacedByARenameIsTheFileChanged_data()
{
    QTest::addColumn<bool>("removedFirst");
    QTest::newRow("renamed over it (atomic save)") << false;
    QTest::newRow("removed and written again") << true;
}

void TestSpoolChanges::replacedByARenameIsTheFileChanged()
{
    QFETCH(bool, removedFirst);
    TAppFixture fx;
    TFrmTabConversion& w = ShowFirst(fx, "H=old\r\n" + PagedText(3));
    GoToPage(w, 2);
    fx.boxes.Choose({QStringLiteral("Sì")});
    const QString script = removedFirst
                               ? QStringLiteral("rm \"$1\" && printf 'H=new\\r\\nnuova 1\\f\\r\\nnuova 2\\r\\n' > \"$1\"")
                               : QStringLiteral("printf 'H=new\\r\\nnuova 1\\f\\r\\nnuova 2\\r\\n' > \"$1.tmp\" && "
                                                "mv \"$1.tmp\" \"$1\"");
    RunOther(script, fx.Spool("a.txt"));
    QTRY_COMPARE_WITH_TIMEOUT(fx.boxes.Questions().size(), 1, kNoticeMs);
    QTRY_COMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"H=new"});
    QCOMPARE(w.SpoolList->SelectedName(), std::string("a.txt"));
    QCOMPARE(w.LblFileGone->text(), QString());
    QCOMPARE(w.SGSpool->PageIndex(), 2);
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("nuova 2"));
    QTest::qWait(300);
    QCOMPARE(fx.boxes.Questions().size(), 1);
    QVERIFY(fx.boxes.Errors().isEmpty());
}

void TestSpoolChanges::appendedPageNeedsNoQuestion()
{
    // A spool still being written: a page added at its end shows in the
    // count at once, the page shown stays, and nobody is asked.
    TAppFixture fx;
    // Every page ends with a form feed, the last one too: the writer is
    // still at it.
    QByteArray text = "H=1\r\n" + PagedText(3);
    text.insert(text.size() - 2, '\f');
    TFrmTabConversion& w = ShowFirst(fx, text);
    GoToPage(w, 2);
    QCOMPARE(w.LblPage->text(), QStringLiteral("Pagina 2 di 3"));
    RunOther(QStringLiteral("printf 'Pagina 4 riga 1\\r\\n' >> \"$1\""), fx.Spool("a.txt"));
    QTRY_COMPARE_WITH_TIMEOUT(w.LblPage->text(), QStringLiteral("Pagina 2 di 4"), kNoticeMs);
    QCOMPARE(w.SGSpool->PageIndex(), 2);
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 2 riga 1"));
    QVERIFY(w.BtnPageSpoolForward->isEnabled());
    ClickButton(w.BtnPageSpoolForward);
    ClickButton(w.BtnPageSpoolForward);
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 4 riga 1"));
    QVERIFY(fx.boxes.Boxes().isEmpty());
}

void TestSpoolChanges::growthThatRewritesIsAsked()
{
    // Longer, but a byte already read is not the same: not an append.
    TAppFixture fx;
    const QByteArray text = "H=1\r\n" + PagedText(3);
    TFrmTabConversion& w = ShowFirst(fx, text);
    fx.boxes.Choose({QStringLiteral("No")});
    QByteArray rewritten = text;
    rewritten.replace("Pagina 1 riga 1", "Pagina X riga 1"); // page 1 was shown
    rewritten += "\fPagina 4 riga 1\r\n";
    fx.Write(fx.Spool("a.txt"), rewritten);
    QTRY_COMPARE_WITH_TIMEOUT(fx.boxes.Questions().size(), 1, kNoticeMs);
    QVERIFY(w.Changes().NotShown());
}

QTEST_MAIN(TestSpoolChanges)
#include "tst_spoolchanges.moc"
