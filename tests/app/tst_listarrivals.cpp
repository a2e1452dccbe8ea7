// Spools that arrive in MSpool while the pointer is on the file list: no
// row moves under a pointer that moves, presses or has a menu open; the
// change waits, said by a note below the rows, and shows once the pointer
// rests, leaves or clicks the note, with the selection kept and the entry
// under the pointer in its place.

#include "windowfixture.h"

#include "spoolfolderfollower.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

namespace {

// Within a second, as the list promises, with room for a slow machine.
constexpr int kFollowMs = 1000;
constexpr int kStillMs = TSpoolFolderFollower::StillMs;

TFrmTabConversion& OpenWith(TAppFixture& fx, const QStringList& names)
{
    fx.MakeSpoolFolder();
    for (const QString& name : names)
        fx.Write(fx.Spool(name), "H=" + name.toUtf8() + "\r\n" + PagedText(2));
    TFrmTabConversion& w = fx.Open();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        qWarning("window not active");
    return w;
}

QPoint RowCentre(const TFileListBox& list, int row) { return list.visualItemRect(list.item(row)).center(); }

QString NameAt(const TFileListBox& list, QPoint at)
{
    const QListWidgetItem* entry = list.itemAt(at);
    return entry ? entry->text() : QString();
}

// Puts the pointer on `at` of the list's rows, as a hand would.
bool PointTo(TFileListBox& list, QPoint at)
{
    QTest::mouseMove(list.viewport(), at);
    return QTest::qWaitFor([&] { return list.viewport()->underMouse(); });
}

// Keeps the pointer moving about `at`, a pixel to and fro, for `ms`;
// false, and stops, as soon as `held` is no longer true.
template <class Held>
bool MoveAbout(TFileListBox& list, QPoint at, int ms, Held held)
{
    QElapsedTimer moving;
    moving.start();
    for (int step = 0; moving.elapsed() < ms; ++step) {
        QTest::mouseMove(list.viewport(), at + QPoint(step % 2, 0));
        QTest::qWait(100);
        if (!held())
            return false;
    }
    return true;
}

void PointElsewhere(TFrmTabConversion& w)
{
    QTest::mouseMove(w.SGSpool->viewport(), w.SGSpool->viewport()->rect().center());
}

} // namespace

class TestListArrivals : public QObject {
    Q_OBJECT

private slots:
    void arrivalWaitsWhileThePointerMoves();
    void restingPointerKeepsItsEntryInPlace();
    void nothingMovesDuringAPressOrAMenu_data();
    void nothingMovesDuringAPressOrAMenu();
    void noteSaysWhatWaits_data();
    void noteSaysWhatWaits();
    void leavingOrClickingTheNoteShowsAtOnce();
    void keyboardWithThePointerElsewhereShowsAtOnce();
    void f5AndARenameOfTheFileShownWhileHeld();
};

// The pointer on "d.txt" keeps moving: "a.txt" and "c.txt", which sort
// before it, wait, and the note says so. Once the pointer rests, they show;
// "f.txt" stays selected and is not read again.
void TestListArrivals::arrivalWaitsWhileThePointerMoves()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenWith(fx, {"b.txt", "d.txt", "f.txt"});
    TFileListBox& list = *w.SpoolList;
    ClickEntry(&list, 2);
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"H=f.txt"});
    int loads = 0;
    w.SGSpool->SetOnProgressEnd([&loads](TSpoolGrid*) { ++loads; });
    const QPoint onD = RowCentre(list, 1);
    QVERIFY(PointTo(list, onD));

    fx.Write(fx.Spool("a.txt"), "H=a\r\n" + PagedText(1));
    fx.Write(fx.Spool("c.txt"), "H=c\r\n" + PagedText(1));
    QTRY_COMPARE_WITH_TIMEOUT(list.Note(), QStringLiteral("2 nuovi spool"), kFollowMs);
    const auto unchanged = [&] {
        return list.Names() == QStringList{"b.txt", "d.txt", "f.txt"} && NameAt(list, onD) == "d.txt";
    };
    QVERIFY(MoveAbout(list, onD, 2 * kStillMs, unchanged));
    QVERIFY(list.findChild<QLabel*>(QStringLiteral("LblNote"))->toolTip().contains(QStringLiteral("a.txt, c.txt")));

    // At rest, the list shows them within the pause.
    QElapsedTimer rest;
    rest.start();
    QTRY_COMPARE_WITH_TIMEOUT(list.Names(), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt", "f.txt"}),
                              kStillMs + kFollowMs);
    QVERIFY2(rest.elapsed() >= kStillMs - 300, qPrintable(QString::number(rest.elapsed())));
    QCOMPARE(list.Note(), QString());
    QCOMPARE(list.SelectedName(), std::string("f.txt"));
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"H=f.txt"});
    QCOMPARE(loads, 0);
    QVERIFY(fx.boxes.Errors().isEmpty());
}

// Scrolled half way down a long list, the pointer resting on "s40.txt":
// spools that arrive above the view, between its top and the pointer, and
// below leave "s40.txt" under the pointer.
void TestListArrivals::restingPointerKeepsItsEntryInPlace()
{
    TAppFixture fx;
    QStringList names;
    for (int i = 10; i < 70; ++i)
        names << QStringLiteral("s%1.txt").arg(i);
    TFrmTabConversion& w = OpenWith(fx, names);
    TFileListBox& list = *w.SpoolList;
    list.scrollToItem(list.item(25), QAbstractItemView::PositionAtTop);
    QTRY_COMPARE(NameAt(list, QPoint(1, 1)), QStringLiteral("s35.txt"));
    ClickEntry(&list, 30);
    QCOMPARE(list.SelectedName(), std::string("s40.txt"));
    const QPoint onS40 = RowCentre(list, 30);
    QVERIFY(PointTo(list, onS40));

    for (const char* name : {"a1.txt", "s36b.txt", "s38b.txt", "z1.txt"})
        fx.Write(fx.Spool(QString::fromLatin1(name)), "H=a\r\n");
    const int scrolled = list.verticalScrollBar()->value();
    QTRY_COMPARE_WITH_TIMEOUT(list.Note(), QStringLiteral("4 nuovi spool"), kFollowMs);
    // With no room below the rows, the note takes a strip below the view.
    const QWidget* note = list.findChild<QLabel*>(QStringLiteral("LblNote"));
    QVERIFY(note->geometry().top() > list.viewport()->geometry().bottom());
    QCOMPARE(list.verticalScrollBar()->value(), scrolled);
    QCOMPARE(NameAt(list, onS40), QStringLiteral("s40.txt"));
    QCOMPARE(NameAt(list, QPoint(1, 1)), QStringLiteral("s35.txt"));
    QTRY_COMPARE_WITH_TIMEOUT(list.count(), 64, kStillMs + kFollowMs);
    QTest::qWait(50); // the view lays its rows out again
    QCOMPARE(NameAt(list, onS40), QStringLiteral("s40.txt"));
    QCOMPARE(list.SelectedName(), std::string("s40.txt"));
    QCOMPARE(list.Note(), QString());

    // The entry under the pointer removed: the top of the view stays.
    const QString top = NameAt(list, QPoint(1, 1));
    QVERIFY(QFile::remove(fx.Spool("s40.txt")));
    fx.Write(fx.Spool("a2.txt"), "H=a\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(list.Note(), QStringLiteral("1 nuovo spool, 1 rimosso"), kFollowMs);
    QTRY_COMPARE_WITH_TIMEOUT(list.Note(), QString(), kStillMs + kFollowMs);
    QTest::qWait(50);
    QCOMPARE(list.count(), 64);
    QCOMPARE(NameAt(list, QPoint(1, 1)), top);
    QCOMPARE(list.ItemIndex(), -1);
    QVERIFY(fx.boxes.Errors().isEmpty());
}

// A button held on the list, or a popup menu open over it, holds the change
// however long the pointer stays still; once done, the change shows after
// the pause, the selection the press made kept.
void TestListArrivals::nothingMovesDuringAPressOrAMenu_data()
{
    QTest::addColumn<bool>("menu");
    QTest::newRow("button held") << false;
    QTest::newRow("popup menu") << true;
}

void TestListArrivals::nothingMovesDuringAPressOrAMenu()
{
    QFETCH(bool, menu);
    TAppFixture fx;
    TFrmTabConversion& w = OpenWith(fx, {"b.txt", "d.txt", "f.txt"});
    TFileListBox& list = *w.SpoolList;
    const QPoint onD = RowCentre(list, 1);
    QVERIFY(PointTo(list, onD));
    QMenu popup(&w);
    popup.addAction(QStringLiteral("Voce"));
    if (menu) {
        popup.popup(list.viewport()->mapToGlobal(onD + QPoint(10, 10)));
        QTRY_VERIFY(QApplication::activePopupWidget() == &popup);
    } else {
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, onD);
        QCOMPARE(list.SelectedName(), std::string("d.txt"));
    }

    fx.Write(fx.Spool("a.txt"), "H=a\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(list.Note(), QStringLiteral("1 nuovo spool"), kFollowMs);
    QTest::qWait(kStillMs + 500);
    QCOMPARE(list.Names(), (QStringList{"b.txt", "d.txt", "f.txt"}));
    QCOMPARE(NameAt(list, onD), QStringLiteral("d.txt"));

    if (menu) {
        popup.close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
    } else {
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, onD);
    }
    QTRY_COMPARE_WITH_TIMEOUT(list.Names(), (QStringList{"a.txt", "b.txt", "d.txt", "f.txt"}),
                              kStillMs + kFollowMs);
    QCOMPARE(list.SelectedName(), menu ? std::string() : std::string("d.txt"));
    if (!menu)
        QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"H=d.txt"});
    QVERIFY(fx.boxes.Errors().isEmpty());
}

void TestListArrivals::noteSaysWhatWaits_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("hint");
    QTest::newRow("one new") << QStringList{"a.txt"} << QStringList{} << "1 nuovo spool" << "Nuovi: a.txt";
    QTest::newRow("one removed") << QStringList{} << QStringList{"b.txt"} << "1 spool rimosso" << "Rimossi: b.txt";
    QTest::newRow("two removed") << QStringList{} << QStringList{"b.txt", "d.txt"} << "2 spool rimossi"
                                 << "Rimossi: b.txt, d.txt";
    QTest::newRow("new and removed") << QStringList{"a.spool", "c.txt"} << QStringList{"d.txt"}
                                     << "2 nuovi spool, 1 rimosso" << "Nuovi: a.spool, c.txt\nRimossi: d.txt";
    QTest::newRow("renamed") << QStringList{"e.txt"} << QStringList{"d.txt"} << "1 nuovo spool, 1 rimosso"
                             << "Nuovi: e.txt\nRimossi: d.txt";
}

void TestListArrivals::noteSaysWhatWaits()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, removed);
    QFETCH(QString, note);
    QFETCH(QString, hint);
    TAppFixture fx;
    TFrmTabConversion& w = OpenWith(fx, {"b.txt", "d.txt", "f.txt"});
    TFileListBox& list = *w.SpoolList;
    const QPoint onF = RowCentre(list, 2);
    QVERIFY(PointTo(list, onF));
    if (QTest::currentDataTag() == QByteArrayLiteral("renamed")) {
        QVERIFY(QFile::rename(fx.Spool("d.txt"), fx.Spool("e.txt")));
    } else {
        for (const QString& name : removed)
            QVERIFY(QFile::remove(fx.Spool(name)));
        for (const QString& name : added)
            fx.Write(fx.Spool(name), "H=x\r\n");
    }
    // Moving, so that nothing shows meanwhile.
    QVERIFY(!MoveAbout(list, onF, 3 * kFollowMs, [&] { return list.Note().isEmpty(); }));
    QCOMPARE(list.Note(), note);
    const QString tip = list.findChild<QLabel*>(QStringLiteral("LblNote"))->toolTip();
    QVERIFY2(tip.startsWith(hint + u'\n'), qPrintable(tip));
    QCOMPARE(list.Names(), (QStringList{"b.txt", "d.txt", "f.txt"}));
}

// Held by a moving pointer, the change shows at once when the pointer
// leaves the list, or when the note is clicked; the rows keep their places
// while the note comes and goes.
void TestListArrivals::leavingOrClickingTheNoteShowsAtOnce()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenWith(fx, {"b.txt", "d.txt", "f.txt"});
    TFileListBox& list = *w.SpoolList;
    ClickEntry(&list, 2);
    const QPoint onD = RowCentre(list, 1);
    QVERIFY(PointTo(list, onD));
    const QRect dBefore = list.visualItemRect(list.item(1));

    fx.Write(fx.Spool("a.txt"), "H=a\r\n");
    QVERIFY(!MoveAbout(list, onD, 3 * kFollowMs, [&] { return list.Note().isEmpty(); }));
    QCOMPARE(list.visualItemRect(list.item(1)), dBefore);
    auto* note = list.findChild<QLabel*>(QStringLiteral("LblNote"));
    QVERIFY(note && note->isVisible());
    // Just below the last row, where the new names will show.
    const QRect lastRow = list.visualItemRect(list.item(2)).translated(list.viewport()->pos());
    QCOMPARE(note->geometry().top(), lastRow.bottom() + 1);
    // Onto the note: still on the list, nothing shows yet; a click shows it.
    QTest::mouseMove(note, note->rect().center());
    QTest::qWait(200);
    QCOMPARE(list.count(), 3);
    QTest::mouseClick(note, Qt::LeftButton, {}, note->rect().center());
    QCOMPARE(list.Names(), (QStringList{"a.txt", "b.txt", "d.txt", "f.txt"}));
    QCOMPARE(list.SelectedName(), std::string("f.txt"));
    QVERIFY(!note->isVisible());

    // Held again, then the pointer leaves.
    QVERIFY(PointTo(list, onD));
    QVERIFY(QFile::remove(fx.Spool("b.txt")));
    QVERIFY(!MoveAbout(list, onD, 3 * kFollowMs, [&] { return list.Note().isEmpty(); }));
    QCOMPARE(list.Note(), QStringLiteral("1 spool rimosso"));
    PointElsewhere(w);
    QTRY_COMPARE_WITH_TIMEOUT(list.Names(), (QStringList{"a.txt", "d.txt", "f.txt"}), kFollowMs / 2);
    QCOMPARE(list.SelectedName(), std::string("f.txt"));
    QCOMPARE(list.Note(), QString());
    QVERIFY(fx.boxes.Errors().isEmpty());
}

// Driven from the keyboard, with the pointer on the grid: the list follows
// the folder at once, the selection kept.
void TestListArrivals::keyboardWithThePointerElsewhereShowsAtOnce()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenWith(fx, {"b.txt", "d.txt"});
    TFileListBox& list = *w.SpoolList;
    PointElsewhere(w);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.SelectedName(), std::string("d.txt"));
    fx.Write(fx.Spool("a.txt"), "H=a\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(list.Names(), (QStringList{"a.txt", "b.txt", "d.txt"}), kFollowMs);
    QCOMPARE(list.Note(), QString());
    QCOMPARE(list.SelectedName(), std::string("d.txt"));
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"H=d.txt"});
}

// While the list waits, F5 shows the folder at once; the file shown renamed
// meanwhile is named so in the title at once, and stays selected under its
// new name when the list shows it.
void TestListArrivals::f5AndARenameOfTheFileShownWhileHeld()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenWith(fx, {"b.txt", "d.txt", "f.txt"});
    TFileListBox& list = *w.SpoolList;
    ClickEntry(&list, 2);
    const QPoint onD = RowCentre(list, 1);
    QVERIFY(PointTo(list, onD));
    fx.Write(fx.Spool("a.txt"), "H=a\r\n");
    QVERIFY(!MoveAbout(list, onD, 3 * kFollowMs, [&] { return list.Note().isEmpty(); }));
    QTest::keyClick(&w, Qt::Key_F5);
    QCOMPARE(list.Names(), (QStringList{"a.txt", "b.txt", "d.txt", "f.txt"}));
    QCOMPARE(list.SelectedName(), std::string("f.txt"));
    QCOMPARE(list.Note(), QString());

    const QPoint onB = RowCentre(list, 1);
    QVERIFY(PointTo(list, onB));
    QVERIFY(QFile::rename(fx.Spool("f.txt"), fx.Spool("g.txt")));
    fx.Write(fx.Spool("c.txt"), "H=c\r\n");
    const auto told = [&] {
        return w.windowTitle() == QStringLiteral("Tabella di Conversione — g.txt") && !list.Note().isEmpty();
    };
    QVERIFY(!MoveAbout(list, onB, 3 * kFollowMs, [&] { return !told(); }));
    QTRY_COMPARE_WITH_TIMEOUT(list.Note(), QStringLiteral("2 nuovi spool, 1 rimosso"), kFollowMs);
    QCOMPARE(list.Names().last(), QStringLiteral("f.txt"));
    QCOMPARE(NameAt(list, onB), QStringLiteral("b.txt"));
    QTRY_COMPARE_WITH_TIMEOUT(list.Names(), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt", "g.txt"}),
                              kStillMs + kFollowMs);
    QCOMPARE(list.SelectedName(), std::string("g.txt"));
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"H=f.txt"});
    QVERIFY(fx.boxes.Errors().isEmpty());
}

QTEST_MAIN(TestListArrivals)
#include "tst_listarrivals.moc"
