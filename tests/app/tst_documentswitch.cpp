// Whatever a file choice ends in, the header list, the grid, the arrows and
// the list agree; a file that changes under the window is offered for a new
// read; a replaced document is never used again.

#include "windowfixture.h"

#include "pagecursor.h"
#include "spooldocument.h"

#include <QSignalSpy>
#include <QToolButton>

class TestDocumentSwitch : public QObject {
    Q_OBJECT

private slots:
    void choiceThatShowsNothingLeavesNothing_data();
    void choiceThatShowsNothingLeavesNothing();
    void changedFileIsOfferedForANewRead_data();
    void changedFileIsOfferedForANewRead();
    void replacedDocumentIsDroppedAndItsWorkerStopped();
};

void TestDocumentSwitch::choiceThatShowsNothingLeavesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    QTest::newRow("refused .spool") << "b.spool" << QByteArray("SPL0\x05\0\0\0ab", 10) << true;
    QTest::newRow("empty .txt") << "b.txt" << QByteArray() << false;
    QTest::newRow("empty valid .spool") << "b.spool" << SpoolContainer("A=1", QByteArray()) << false;
}

void TestDocumentSwitch::choiceThatShowsNothingLeavesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.spool"), SpoolContainer("Good=1", PagedText(3)));
    fx.Write(fx.Spool(name), bytes);
    TFrmTabConversion& w = fx.Open();

    ClickEntry(w.SpoolList, 0);
    ClickButton(w.BtnPageSpoolForward);
    QCOMPARE(w.SGSpool->PageIndex(), 2);
    QVERIFY(w.BtnPageSpoolBack->isEnabled());

    ClickEntry(w.SpoolList, 1);
    QCOMPARE(fx.boxes.Errors().size(), refused ? 1 : 0);
    QCOMPARE(w.SpoolList->currentRow(), 1);
    // Nothing of a.spool stays beside the file the list selects.
    if (name != "b.spool" || refused)
        QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{});
    QCOMPARE(w.SGSpool->RowCount(), 1);
    QCOMPARE(w.SGSpool->Cells(0, 0), std::string());
    QVERIFY(!w.BtnPageSpoolBack->isEnabled());
    QVERIFY(!w.BtnPageSpoolForward->isEnabled());

    // Going back to the good file shows it whole again.
    ClickEntry(w.SpoolList, 0);
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"Good=1"});
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 1 riga 1"));
    QVERIFY(w.BtnPageSpoolForward->isEnabled());
}

void TestDocumentSwitch::changedFileIsOfferedForANewRead_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("read again") << true;
    QTest::newRow("keep the page") << false;
}

void TestDocumentSwitch::changedFileIsOfferedForANewRead()
{
    QFETCH(bool, answer);
    TAppFixture fx;
    fx.MakeSpoolFolder();
    const QString path = fx.Spool("a.txt");
    fx.Write(path, "H=1\r\n" + PagedText(4));
    TFrmTabConversion& w = fx.Open();
    fx.boxes.Choose({answer ? QStringLiteral("Sì") : QStringLiteral("No")});
    ClickEntry(w.SpoolList, 0);
    w.SGSpool->Document()->WaitForIndex();

    // Another program cuts the file down to its header.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(5));
    file.close();
    ClickButton(w.BtnPageSpoolForward);
    QTRY_COMPARE(fx.boxes.Questions().size(), 1);
    const QStringList asked = fx.boxes.Questions();
    QVERIFY(asked[0].startsWith("Il file \"" + path + "\" è cambiato da quando è stato aperto"));
    QVERIFY(fx.boxes.Errors().isEmpty());
    const TOperatorBox& question = fx.boxes.Boxes().front();
    QCOMPARE(question.caption, ApplicationTitle());
    QCOMPARE(TOperatorBoxRecorder::Labels(question), (QStringList{"Sì", "No"}));
    QCOMPARE(question.defaultButton, 0);
    if (answer) {
        // Read again: the header alone, no page.
        QTRY_COMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"H=1"});
        QCOMPARE(w.SGSpool->RowCount(), 1);
        QVERIFY(!w.BtnPageSpoolForward->isEnabled());
    } else {
        // The page that could not be read is not shown, not even in part.
        QCOMPARE(w.SGSpool->PageIndex(), 1);
        QCOMPARE(w.SGSpool->RowCount(), 1);
        QCOMPARE(RowText(*w.SGSpool, 0), QByteArray());
    }
}

void TestDocumentSwitch::replacedDocumentIsDroppedAndItsWorkerStopped()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    QByteArray big = "H=1\r\n";
    big += PagedText(40000, 20);
    fx.Write(fx.Spool("a.txt"), big);
    fx.Write(fx.Spool("b.txt"), "H=2\r\nsmall\r\n");
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 0);
    const std::weak_ptr<TSpoolDocument> first = w.SGSpool->Document();
    QSignalSpy progressed(&w.PageCursor(), &TPageCursor::IndexProgressed);
    ClickEntry(w.SpoolList, 1);
    QVERIFY(first.expired()); // one document at a time: the first is gone, its worker joined
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("small"));
    QTRY_VERIFY(w.SGSpool->Document()->Progress().complete);
    QTest::qWait(100);
    // Only the document shown reports; the replaced one's queued reports are
    // dropped. The small one is indexed while its page 1 is shown: its report
    // reaches the window all the same.
    QVERIFY(!progressed.isEmpty());
    for (int i = 0; i < progressed.size(); ++i)
        QVERIFY(w.SGSpool->Document()->Progress().complete);
    QCOMPARE(w.SGSpool->Document()->PageCount(), std::uint64_t{1});
}

QTEST_MAIN(TestDocumentSwitch)
#include "tst_documentswitch.moc"
