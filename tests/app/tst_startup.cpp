// Start-up of the main window: its folders, the file list and the state the
// window opens in.

#include "windowfixture.h"

#include "elidedlabel.h"

#include <QProgressBar>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void opensInStartUpState_data();
    void opensInStartUpState();
    void listKeepsOrdinaryMatchingFilesInOneOrder();
    void folderIsReadOnlyOnce();
    void spoolFolderThatCannotBeEntered_data();
    void spoolFolderThatCannotBeEntered();
};

void TestStartup::opensInStartUpState_data()
{
    QTest::addColumn<bool>("foldersExist");
    QTest::newRow("first start") << false;
    QTest::newRow("folders present") << true;
}

void TestStartup::opensInStartUpState()
{
    QFETCH(bool, foldersExist);
    TAppFixture fx;
    if (foldersExist) {
        fx.MakeSpoolFolder();
        QDir().mkpath(fx.App("Modelli"));
        fx.Write(fx.App("Modelli/keep.me"), "x");
        fx.Write(fx.Spool("b.txt"), "H=1\r\nx\r\n");
        fx.Write(fx.Spool("a.spool"), SpoolContainer("H=1", "x"));
    }
    TFrmTabConversion& w = fx.Open();

    QVERIFY(fx.boxes.Errors().isEmpty());
    QVERIFY(QFileInfo(fx.App("MSpool")).isDir());
    QVERIFY(QFileInfo(fx.App("Modelli")).isDir());
    if (foldersExist)
        QVERIFY(QFileInfo::exists(fx.App("Modelli/keep.me")));

    QCOMPARE(w.SpoolList->Directory(), QFileInfo(fx.App("MSpool")).canonicalFilePath());
    QCOMPARE(w.SpoolList->Names(), foldersExist ? (QStringList{"a.spool", "b.txt"}) : QStringList());
    QCOMPARE(w.SpoolList->ItemIndex(), -1);

    QCOMPARE(w.vlsSpool->model()->rowCount(), 1);
    QCOMPARE(w.vlsSpool->model()->index(0, 0).data().toString(), QString());
    QCOMPARE(w.vlsSpool->model()->index(0, 1).data().toString(), QString());
    QCOMPARE(w.SGSpool->ColCount(), 1);
    QCOMPARE(w.SGSpool->RowCount(), 1);
    QCOMPARE(w.SGSpool->Cells(0, 0), std::string());

    // Nothing is shown: neither arrow leads to a page.
    QVERIFY(!w.BtnPageSpoolBack->isEnabled());
    QVERIFY(!w.BtnPageSpoolForward->isEnabled());
    QVERIFY(!w.ProgressBar1->isVisible());
    QCOMPARE(w.SpoolList->Mask(), QStringLiteral("*.spool;*.txt"));
    // The status line names the folder in use, whole in its tooltip.
    QCOMPARE(w.LblFolder->FullText(), QStringLiteral("Cartella: ") + fx.App());
    QCOMPARE(w.LblFolder->toolTip(), w.LblFolder->FullText());
}

// Folders, hidden files and special files stay out even when their names
// match; read-only files are listed. Both patterns share one order, case
// ignored.
void TestStartup::listKeepsOrdinaryMatchingFilesInOneOrder()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    for (const char* name : {"c.SPOOL", "b.txt", "A.spool", "Z.Txt", "f.spool.txt", "note.doc", "spool", ".hidden.spool",
                             ".hidden.txt", "ro.txt"})
        fx.Write(fx.Spool(name), "H=1\r\n");
    QVERIFY(::chmod(QFile::encodeName(fx.Spool("ro.txt")).constData(), 0444) == 0);
    QVERIFY(QDir().mkpath(fx.Spool("sub.spool")));
    QVERIFY(QDir().mkpath(fx.Spool("sub.txt")));
    QVERIFY(::mkfifo(QFile::encodeName(fx.Spool("pipe.txt")).constData(), 0644) == 0);
    QVERIFY(QFile::link(fx.Spool("nowhere"), fx.Spool("broken.spool")));

    TFrmTabConversion& w = fx.Open();

    QCOMPARE(w.SpoolList->Names(),
             (QStringList{"A.spool", "b.txt", "c.SPOOL", "f.spool.txt", "ro.txt", "Z.Txt"}));
}

// Files copied in after start-up do not appear; files deleted stay listed.
void TestStartup::folderIsReadOnlyOnce()
{
    TAppFixture fx;
    fx.MakeSpoolFolder();
    fx.Write(fx.Spool("a.txt"), "H=1\r\n");
    fx.Write(fx.Spool("b.txt"), "H=1\r\n");
    TFrmTabConversion& w = fx.Open();

    fx.Write(fx.Spool("c.txt"), "H=1\r\n");
    QFile::remove(fx.Spool("a.txt"));
    QTest::qWait(10);

    QCOMPARE(w.SpoolList->Names(), (QStringList{"a.txt", "b.txt"}));
}

// MSpool that cannot be listed: one error box naming the folder and the
// reason; the window opens all the same, with nothing listed (the spool
// files of the current folder least of all).
void TestStartup::spoolFolderThatCannotBeEntered_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QString>("reason");
    QTest::newRow("plain file named MSpool") << "file" << "Not a directory";
    QTest::newRow("dangling link") << "dangling" << "No such file or directory";
    QTest::newRow("loop of links") << "loop" << "Too many levels of symbolic links";
    QTest::newRow("folder without access") << "no access" << "Permission denied";
    QTest::newRow("folder that cannot be read") << "no read" << "Permission denied";
}

void TestStartup::spoolFolderThatCannotBeEntered()
{
    QFETCH(QString, blocker);
    QFETCH(QString, reason);
    if (blocker.startsWith("no ") && ::geteuid() == 0)
        QSKIP("root enters and reads every folder");

    TAppFixture fx;
    const QString spool = fx.App("MSpool");
    const std::string local = QFile::encodeName(spool).toStdString();
    if (blocker == "file") {
        fx.Write(spool, "not a folder");
    } else if (blocker == "dangling") {
        QCOMPARE(::symlink("nowhere", local.c_str()), 0);
    } else if (blocker == "loop") {
        QCOMPARE(::symlink("MSpool", local.c_str()), 0);
    } else {
        fx.MakeSpoolFolder();
        fx.Write(fx.Spool("x.spool"), "H=1\r\n");
        QVERIFY(::chmod(local.c_str(), blocker == "no access" ? 0 : 0300) == 0);
    }
    // Lets the temporary folder be removed whatever the outcome.
    const auto restore = qScopeGuard([&] { ::chmod(local.c_str(), 0755); });
    for (const char* name : {"x.spool", "y.TXT"})
        fx.Write(fx.Current(name), "H=1\r\n");

    TFrmTabConversion& w = fx.Open();

    QCOMPARE(fx.boxes.Errors(), QStringList{"Impossibile aprire la cartella \"" + spool + "\". " + reason + "."});
    QVERIFY(w.isVisible());
    QVERIFY(QFileInfo(fx.App("Modelli")).isDir());
    QCOMPARE(w.SpoolList->Names(), QStringList());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
