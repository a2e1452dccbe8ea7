// The file list follows MSpool while the program runs; the file shown that
// is removed leaves its page on screen with a note; F5 reads the folder
// again; spool files are opened from anywhere (the command line's FILE, a
// drop from a file manager); a name too long for the list shows in a tooltip.

#include "windowfixture.h"

#include "filedrop.h"
#include "foldercoverage.h"

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include <cstdio>

namespace {

// Within a second, as the list promises, with room for a slow machine.
constexpr int kFollowMs = 1000;

bool ListedWithin(TFileListBox* list, const QStringList& names)
{
    return QTest::qWaitFor([&] { return list->Names() == names; }, kFollowMs);
}

TFrmTabConversion& OpenWith(TAppFixture& fx, const QStringList& names)
{
    fx.MakeSpoolFolder();
    for (const QString& name : names)
        fx.Write(fx.Spool(name), "H=" + name.toUtf8() + "\r\n" + PagedText(3));
    return fx.Open();
}

// Drags `urls` over the window and drops them there; whether the drag was taken.
bool DropUrls(QWidget& window, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = window.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

} // namespace

class TestFolderFollowing : public QObject {
    Q_OBJECT

private slots:
    void listFollowsCreateRemoveRename();
    void arrivalAboveTheViewKeepsTheNamesInView();
    void shownFileRemovedKeepsItsPage();
    void shownFileRenamedStaysSelected();
    void sameNameAgainIsTheFileChanged();
    void namesThatAreNotUtf8AreFollowedByTheirBytes();
    void spoolFolderRemovedAndMadeAgain();
    void f5ReadsTheFolderAtOnce();
    void openFileFromAnywhere();
    void openFileInTheSpoolFolderSelectsIt();
    void dropOpensAFile();
    void longNameShowsWholeInATooltip();
};

void TestFolderFollowing::listFollowsCreateRemoveRename()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenWith(fx, {"b.txt", "d.txt"});
    ClickEntry(w.SpoolList, 1);
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"H=d.txt"});
    int loads = 0;
    w.SGSpool->SetOnProgressEnd([&loads](TSpoolGrid*) { ++loads; });

    fx.Write(fx.Spool("a.spool"), SpoolContainer("H=a", PagedText(1)));
    QVERIFY(ListedWithin(w.SpoolList, {"a.spool", "b.txt", "d.txt"}));
    QCOMPARE(w.SpoolList->SelectedName(), std::string("d.txt"));
    QVERIFY(QFile::remove(fx.Spool("b.txt")));
    QVERIFY(ListedWithin(w.SpoolList, {"a.spool", "d.txt"}));
    QCOMPARE(w.SpoolList->SelectedName(), std::string("d.txt"));
    QVERIFY(QFile::rename(fx.Spool("a.spool"), fx.Spool("z.spool")));
    QVERIFY(ListedWithin(w.SpoolList, {"d.txt", "z.spool"}));
    QCOMPARE(w.SpoolList->SelectedName(), std::string("d.txt"));
    // Files that do not match the mask stay out.
    fx.Write(fx.Spool("note.doc"), "x");
    QTest::qWait(300);
    QCOMPARE(w.SpoolList->Names(), (QStringList{"d.txt", "z.spool"}));

    // Nothing was loaded again; a click on the selected entry still loads nothing.
    QCOMPARE(loads, 0);
    ClickEntry(w.SpoolList, 0);
    QCOMPARE(loads, 0);
    ClickEntry(w.SpoolList, 1);
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"H=a"});
    QVERIFY(fx.boxes.Errors().isEmpty());
}

// Scrolled down a long list, with the pointer elsewhere: files that arrive
// above the view leave the same names in view, at the same places.
void TestFolderFollowing::arrivalAboveTheViewKeepsTheNamesInView()
{
    TAppFixture fx;
    QStringList names;
    for (int i = 10; i < 70; ++i)
        names << QStringLiteral("s%1.txt").arg(i);
    TFrmTabConversion& w = OpenWith(fx, names);
    TFileListBox& list = *w.SpoolList;
    auto topName = [&list] {
        const QListWidgetItem* top = list.itemAt(QPoint(1, 1));
        return top ? top->text() : QString();
    };
    list.scrollToItem(list.item(20), QAbstractItemView::PositionAtTop);
    QTRY_COMPARE(topName(), QStringLiteral("s30.txt"));
    const int topY = list.visualItemRect(list.item(20)).top();

    fx.Write(fx.Spool("a1.txt"), "H=a\r\n");
    fx.Write(fx.Spool("a2.txt"), "H=a\r\n");
    QVERIFY(QTest::qWaitFor([&] { return list.count() == 62; }, kFollowMs));
    QTest::qWait(50); // the view lays its rows out again
    QCOMPARE(topName(), QStringLiteral("s30.txt"));
    QCOMPARE(list.visualItemRect(list.item(22)).top(), topY);
    // The entry at the top gone, the scroll place stays.
    const int scrolled = list.verticalScrollBar()->value();
    QVERIFY(QFile::remove(fx.Spool("s30.txt")));
    QVERIFY(QTest::qWaitFor([&] { return list.count() == 61; }, kFollowMs));
    QCOMPARE(list.verticalScrollBar()->value(), scrolled);
    QVERIFY(fx.boxes.Errors().isEmpty());
}

void TestFolderFollowing::shownFileRemovedKeepsItsPage()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenWith(fx, {"a.txt", "b.txt"});
    ClickEntry(w.SpoolList, 0);
    QCOMPARE(w.LblFileGone->text(), QString());
    QVERIFY(QFile::remove(fx.Spool("a.txt")));
    QVERIFY(ListedWithin(w.SpoolList, {"b.txt"}));
    QTRY_COMPARE_WITH_TIMEOUT(w.LblFileGone->text(), QStringLiteral("Il file non esiste più"), kFollowMs);
    QVERIFY(w.LblFileGone->isVisible());
    QCOMPARE(w.SpoolList->ItemIndex(), -1);
    // The page stays, and the rest of the spool can still be read.
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 1 riga 1"));
    ClickButton(w.BtnPageSpoolForward);
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 2 riga 1"));
    // Another file shown: the note goes.
    ClickEntry(w.SpoolList, 0);
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"H=b.txt"});
    QCOMPARE(w.LblFileGone->text(), QString());
    QVERIFY(fx.boxes.Errors().isEmpty());
}

void TestFolderFollowing::shownFileRenamedStaysSelected()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenWith(fx, {"a.txt", "m.txt"});
    ClickEntry(w.SpoolList, 0);
    QVERIFY(QFile::rename(fx.Spool("a.txt"), fx.Spool("z.txt")));
    QVERIFY(ListedWithin(w.SpoolList, {"m.txt", "z.txt"}));
    QCOMPARE(w.SpoolList->SelectedName(), std::string("z.txt"));
    QVERIFY(w.ShownPath().ends_with("/z.txt"));
    QCOMPARE(w.LblFileGone->text(), QString());
}

void TestFolderFollowing::sameNameAgainIsTheFileChanged()
{
    // A file removed and written again under the same name is the file
    // shown, changed: it stays selected, nothing says it is gone, and the
    // operator is asked whether to read it again ("No" here: a click on the
    // entry reads it).
    TAppFixture fx;
    TFrmTabConversion& w = OpenWith(fx, {"a.txt"});
    ClickEntry(w.SpoolList, 0);
    QVERIFY(QFile::remove(fx.Spool("a.txt")));
    fx.Write(fx.Spool("a.txt"), "H=new\r\nnuovo\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(fx.boxes.Questions().size(), 1, kFollowMs);
    QTRY_VERIFY(w.LblFileChanged->text().contains(QStringLiteral("Il file è cambiato")));
    QCOMPARE(w.LblFileGone->text(), QString());
    QCOMPARE(w.SpoolList->Names(), QStringList{"a.txt"});
    QCOMPARE(w.SpoolList->ItemIndex(), 0);
    QTest::keyClick(&w, Qt::Key_F5);
    QTRY_COMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"H=new"});
    QCOMPARE(w.LblFileChanged->text(), QString());
}

void TestFolderFollowing::namesThatAreNotUtf8AreFollowedByTheirBytes()
{
    // Two names that look alike on screen: the Latin-1 one shown stays
    // selected, by its bytes, through a change and a rename.
    TAppFixture fx;
    fx.MakeSpoolFolder();
    const std::string folder = QFile::encodeName(fx.App("MSpool")).toStdString();
    for (const std::string name : {"caff\xe8.txt", "caff\xc3\xa8.txt"}) {
        std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
        QVERIFY(f);
        std::fputs(("H=" + std::to_string(name.size()) + "\r\nriga\r\n").c_str(), f);
        std::fclose(f);
    }
    TFrmTabConversion& w = fx.Open();
    ClickEntry(w.SpoolList, 1);
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"H=9"});
    fx.Write(fx.Spool("a.txt"), "H=a\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(w.SpoolList->count(), 3, kFollowMs);
    QCOMPARE(w.SpoolList->SelectedName(), std::string("caff\xe8.txt"));
    QVERIFY(std::rename((folder + "/caff\xe8.txt").c_str(), (folder + "/z\xe8.txt").c_str()) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(w.SpoolList->SelectedName(), std::string("z\xe8.txt"), kFollowMs);
    QCOMPARE(w.ShownPath(), folder + "/z\xe8.txt");
    QCOMPARE(w.LblFileGone->text(), QString());
}

void TestFolderFollowing::spoolFolderRemovedAndMadeAgain()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenWith(fx, {"a.txt"});
    QVERIFY(QDir(fx.App("MSpool")).removeRecursively());
    QVERIFY(ListedWithin(w.SpoolList, {}));
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("b.txt"), "H=1\r\nx\r\n");
    QVERIFY(ListedWithin(w.SpoolList, {"b.txt"}));
    fx.Write(fx.Spool("c.txt"), "H=1\r\nx\r\n");
    QVERIFY(ListedWithin(w.SpoolList, {"b.txt", "c.txt"}));
}

void TestFolderFollowing::f5ReadsTheFolderAtOnce()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenWith(fx, {"a.txt"});
    ClickEntry(w.SpoolList, 0);
    fx.Write(fx.Spool("0.txt"), "H=1\r\nx\r\n");
    QTest::keyClick(w.SGSpool, Qt::Key_F5);
    QCOMPARE(w.SpoolList->Names(), (QStringList{"0.txt", "a.txt"}));
    QCOMPARE(w.SpoolList->SelectedName(), std::string("a.txt"));
}

void TestFolderFollowing::openFileFromAnywhere()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenWith(fx, {"a.txt"});
    ClickEntry(w.SpoolList, 0);
    const QString elsewhere = fx.Current(QStringLiteral("altrove.spool"));
    fx.Write(elsewhere, SpoolContainer("Da=altrove", PagedText(2)));
    w.OpenFile(elsewhere.toStdString());
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"Da=altrove"});
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("Pagina 1 riga 1"));
    QCOMPARE(w.SpoolList->ItemIndex(), -1);
    QCOMPARE(QString::fromStdString(w.ShownPath()), elsewhere);
    QTRY_COMPARE(w.LblPage->text(), QStringLiteral("Pagina 1 di 2"));
    QVERIFY(w.BtnPageSpoolForward->isEnabled());

    // Removed from where it lies: the note, as for a file of the list.
    QVERIFY(QFile::remove(elsewhere));
    QTRY_COMPARE_WITH_TIMEOUT(w.LblFileGone->text(), QStringLiteral("Il file non esiste più"), kFollowMs);

    // A file that cannot be read is reported as a choice in the list would be.
    w.OpenFile(fx.Current(QStringLiteral("manca.txt")).toStdString());
    QCOMPARE(fx.boxes.Errors().size(), 1);
    QVERIFY(fx.boxes.Errors().front().startsWith(QStringLiteral("Cannot open file")));
    QCOMPARE(w.SGSpool->RowCount(), 1);
}

void TestFolderFollowing::openFileInTheSpoolFolderSelectsIt()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenWith(fx, {"a.txt", "b.txt"});
    // Copied in a moment ago, not yet seen by the list.
    fx.Write(fx.Spool("c.txt"), "H=c\r\nx\r\n");
    w.OpenFile(fx.App(QStringLiteral("MSpool/../MSpool/c.txt")).toStdString());
    QCOMPARE(w.SpoolList->SelectedName(), std::string("c.txt"));
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"H=c"});
    // As if chosen: a click on it loads nothing more, another entry loads.
    int loads = 0;
    w.SGSpool->SetOnProgressEnd([&loads](TSpoolGrid*) { ++loads; });
    ClickEntry(w.SpoolList, 2);
    QCOMPARE(loads, 0);
    ClickEntry(w.SpoolList, 0);
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"H=a.txt"});
}

void TestFolderFollowing::dropOpensAFile()
{
    TAppFixture fx;
    TFrmTabConversion& w = OpenWith(fx, {"a.txt"});
    const QString file = fx.Current(QStringLiteral("trascinato.txt"));
    fx.Write(file, "Da=trascinato\r\nriga\r\n");
    QVERIFY(!DropUrls(w, {QUrl::fromLocalFile(fx.Current())}));
    QVERIFY(!DropUrls(w, {QUrl(QStringLiteral("https://example.com/a.txt"))}));
    QVERIFY(!DropUrls(w, {}));
    QCOMPARE(w.SGSpool->RowCount(), 1);
    QVERIFY(DropUrls(w, {QUrl::fromLocalFile(fx.Current()), QUrl::fromLocalFile(file)}));
    QCOMPARE(HeaderLines(*w.vlsSpool), QByteArrayList{"Da=trascinato"});
    QCOMPARE(RowText(*w.SGSpool, 0), QByteArray("riga"));
}

void TestFolderFollowing::longNameShowsWholeInATooltip()
{
    TAppFixture fx;
    const QString longName = QStringLiteral("fatture_clienti_settentrionali_gennaio_febbraio_marzo_2024.spool");
    TFrmTabConversion& w = OpenWith(fx, {"a.txt", longName});
    auto tooltipOver = [&](int row) -> QString {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return QStringLiteral("a tooltip would not go");
        const QRect rect = w.SpoolList->visualItemRect(w.SpoolList->item(row));
        QHelpEvent help(QEvent::ToolTip, rect.center(), w.SpoolList->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(w.SpoolList->viewport(), &help);
        // The name, past what the row's mark means.
        const std::string name = w.SpoolList->item(row)->data(Qt::UserRole).toByteArray().toStdString();
        QStringList lines = QToolTip::isVisible() ? QToolTip::text().split(u'\n') : QStringList();
        if (!lines.isEmpty() && lines.last() == w.SpoolList->Badge(name).hint)
            lines.removeLast();
        return lines.join(u'\n');
    };
    QTRY_VERIFY(w.FolderCoverage().Complete());
    QCOMPARE(tooltipOver(1), longName);
    QCOMPARE(tooltipOver(0), QString());
    // Once the list is wide enough, the name needs no tooltip.
    w.SpoolList->setFixedWidth(w.SpoolList->fontMetrics().horizontalAdvance(longName) + 60);
    QTRY_VERIFY(w.SpoolList->viewport()->width() > w.SpoolList->fontMetrics().horizontalAdvance(longName) + 20);
    QCOMPARE(tooltipOver(1), QString());
}

QTEST_MAIN(TestFolderFollowing)
#include "tst_folderfollowing.moc"
