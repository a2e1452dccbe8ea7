#include "errors.h"
#include "filesaver.h"
#include "ownlinks.h"
#include "stringlist.h"
#include "../testbytes.h"

#include <QDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Saving a file: through links, never over a read-only file, removing what
// saves that died left behind, and one saver at a time.
class TestFileSaver : public QObject {
    Q_OBJECT

private slots:
    void savesThroughLinks_data();
    void savesThroughLinks();
    void loopOfLinksIsRefused();
    void readOnlyFileIsRefused_data();
    void readOnlyFileIsRefused();
    void keepsModeAndOwner();
    void removesOnlyItsOwnStaleTemporaries();
    void secondSaverWaitsAndReadsTheFirstOnesSave();
    void lockHeldTooLongFails();
    void lockIsBesideTheLinksTarget();
    void lockLeftByASaverThatDiedIsTaken();
    void linkOfAnotherUserIsRefused_data();
    void linkOfAnotherUserIsRefused();
    void refusalBeforeTheRenameKeepsTheOldFile();

private:
    static std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }
    static QStringList Entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
};

void TestFileSaver::savesThroughLinks_data()
{
    QTest::addColumn<QString>("link");    // what CvTable points to; {shared} is the other folder
    QTest::addColumn<QString>("hop");     // a link in between, or empty
    QTest::addColumn<QString>("target");  // the file that must change, relative to the root
    QTest::addColumn<bool>("exists");

    QTest::newRow("same folder") << "tabella" << "" << "app/tabella" << true;
    QTest::newRow("relative, another folder") << "../shared/CvTable" << "" << "shared/CvTable" << true;
    QTest::newRow("absolute") << "{shared}/CvTable" << "" << "shared/CvTable" << true;
    QTest::newRow("chain of two links") << "hop" << "../shared/CvTable" << "shared/CvTable" << true;
    QTest::newRow("dangling link makes its target") << "../shared/nuova" << "" << "shared/nuova" << false;
}

// The link stays a link with the same text; the file it leads to is
// replaced, and neither folder keeps a temporary file.
void TestFileSaver::savesThroughLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, hop);
    QFETCH(QString, target);
    QFETCH(bool, exists);
    QTemporaryDir root;
    const QString app = root.filePath("app");
    const QString shared = root.filePath("shared");
    QVERIFY(QDir().mkpath(app) && QDir().mkpath(shared));
    link.replace("{shared}", shared);
    if (exists)
        WriteBytes(root.filePath(target), "old\r\n");
    if (!hop.isEmpty())
        QCOMPARE(::symlink(hop.toLocal8Bit().constData(), Local(app + "/hop").c_str()), 0);
    const QString table = app + "/CvTable";
    QCOMPARE(::symlink(link.toLocal8Bit().constData(), Local(table).c_str()), 0);
    const QStringList appBefore = Entries(app);
    QStringList sharedAfter = Entries(shared);
    if (!exists)
        sharedAfter << target.section('/', 1);

    TStringList{"new"}.SaveToFile(Local(table));

    QVERIFY(QFileInfo(table).isSymLink());
    char text[PATH_MAX] = {};
    QVERIFY(::readlink(Local(table).c_str(), text, sizeof text - 1) > 0);
    QCOMPARE(QString::fromLocal8Bit(text), link);
    QCOMPARE(ReadBytes(root.filePath(target)), QByteArray("new\r\n"));
    QCOMPARE(Entries(app), appBefore);
    QCOMPARE(Entries(shared), sharedAfter);
}

void TestFileSaver::loopOfLinksIsRefused()
{
    QTemporaryDir dir;
    const QString table = dir.filePath("CvTable");
    QCOMPARE(::symlink("other", Local(table).c_str()), 0);
    QCOMPARE(::symlink("CvTable", Local(dir.filePath("other")).c_str()), 0);
    try {
        TStringList{"new"}.SaveToFile(Local(table));
        QFAIL("no error");
    } catch (const EFCreateError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Cannot create file \"" + table + "\". Too many levels of symbolic links");
    }
    QCOMPARE(Entries(dir.path()), (QStringList{"CvTable", "other"}));
}

void TestFileSaver::readOnlyFileIsRefused_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("the file itself") << false;
    QTest::newRow("through a link") << true;
}

// No write permission for anybody: refused, root included, with the message
// of a file that cannot be created; the file keeps its bytes and mode.
void TestFileSaver::readOnlyFileIsRefused()
{
    QFETCH(bool, throughLink);
    QTemporaryDir dir;
    const QString file = dir.filePath(throughLink ? "target" : "CvTable");
    const QString table = dir.filePath("CvTable");
    WriteBytes(file, "old\r\n");
    QCOMPARE(::chmod(Local(file).c_str(), 0444), 0);
    if (throughLink)
        QCOMPARE(::symlink("target", Local(table).c_str()), 0);
    const QStringList before = Entries(dir.path());
    try {
        TStringList{"new"}.SaveToFile(Local(table));
        QFAIL("no error");
    } catch (const EFCreateError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Cannot create file \"" + table + "\". Permission denied");
    }
    QCOMPARE(ReadBytes(file), QByteArray("old\r\n"));
    struct stat st {};
    QCOMPARE(::stat(Local(file).c_str(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0444));
    QCOMPARE(Entries(dir.path()), before);
}

void TestFileSaver::keepsModeAndOwner()
{
    QTemporaryDir dir;
    const QString table = dir.filePath("CvTable");
    WriteBytes(table, "old\r\n");
    QCOMPARE(::chmod(Local(table).c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    // Root can hand the file to another user, as a shared table would be.
    if (root)
        QCOMPARE(::chown(Local(table).c_str(), 65534, 65534), 0);
    TStringList{"new"}.SaveToFile(Local(table));
    struct stat st {};
    QCOMPARE(::stat(Local(table).c_str(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    if (!root)
        QSKIP("owner kept only checked as root, who can give a file to another user");
    QCOMPARE(st.st_uid, uid_t(65534));
    QCOMPARE(st.st_gid, gid_t(65534));
}

// Temporary files of saves that died are removed by the next save: those of
// the save's own naming ("CvTable.spooltab-" and six letters or digits),
// ordinary files, older than the save. Nothing else is touched, a newer one
// (a save writing right now, on a clock ahead of ours) included.
void TestFileSaver::removesOnlyItsOwnStaleTemporaries()
{
    QTemporaryDir dir;
    const QString table = dir.filePath("CvTable");
    WriteBytes(table, "old\r\n");
    auto make = [&](const QString& name, qint64 ageSeconds) {
        WriteBytes(dir.filePath(name), "stale");
        const timespec when{::time(nullptr) - ageSeconds, 0};
        const timespec times[2] = {when, when};
        QCOMPARE(::utimensat(AT_FDCWD, Local(dir.filePath(name)).c_str(), times, 0), 0);
    };
    make("CvTable.spooltab-Ab12Cd", 3600);
    make("CvTable.spooltab-x9Y8z7", 5);
    make("CvTable.spooltab-Zz99Yy", -3600);  // newer than the save
    make("CvTable.spooltab-short", 3600);    // not six characters
    make("CvTable.spooltab-Ab12Cd.bak", 3600);
    make("CvTable.spooltab-Ab-2Cd", 3600);   // not letters or digits
    make("CvTable.Ab12Cd", 3600);            // another naming rule
    make("CvTable.bak", 3600);
    make("Other.spooltab-Ab12Cd", 3600);
    QVERIFY(QDir(dir.path()).mkdir("CvTable.spooltab-Dir123"));
    QCOMPARE(::symlink("CvTable.bak", Local(dir.filePath("CvTable.spooltab-Lnk123")).c_str()), 0);

    TStringList{"new"}.SaveToFile(Local(table));

    QCOMPARE(ReadBytes(table), QByteArray("new\r\n"));
    QCOMPARE(Entries(dir.path()), (QStringList{"CvTable", "CvTable.Ab12Cd", "CvTable.bak", "CvTable.spooltab-Ab-2Cd",
                                               "CvTable.spooltab-Ab12Cd.bak", "CvTable.spooltab-Dir123",
                                               "CvTable.spooltab-Lnk123", "CvTable.spooltab-Zz99Yy",
                                               "CvTable.spooltab-short", "Other.spooltab-Ab12Cd"}));
}

// A second saver that comes while the first holds the lock waits, and then
// reads what the first one wrote: it never works on the file as it was
// before the first save's rename.
void TestFileSaver::secondSaverWaitsAndReadsTheFirstOnesSave()
{
    QTemporaryDir dir;
    const std::string table = Local(dir.filePath("CvTable"));
    WriteBytes(dir.filePath("CvTable"), "base\r\n");
    std::atomic<bool> secondIn{false};
    std::string secondRead;
    std::thread second;
    {
        TFileSaver first(table);
        second = std::thread([&] {
            TFileSaver saver(table);
            secondIn = true;
            secondRead = ReadBytes(dir.filePath("CvTable")).toStdString();
            saver.Write(secondRead + "second\r\n");
        });
        QTest::qWait(150);
        QVERIFY(!secondIn);
        first.Write("base\r\nfirst\r\n");
        QTest::qWait(100);
        QVERIFY(!secondIn); // the rename did not let it in
    }
    second.join();
    QCOMPARE(QByteArray::fromStdString(secondRead), QByteArray("base\r\nfirst\r\n"));
    QCOMPARE(ReadBytes(dir.filePath("CvTable")), QByteArray("base\r\nfirst\r\nsecond\r\n"));
    QCOMPARE(Entries(dir.path()), QStringList{"CvTable"});
}

void TestFileSaver::lockHeldTooLongFails()
{
    QTemporaryDir dir;
    const QString table = dir.filePath("CvTable");
    WriteBytes(table, "old\r\n");
    const TFileSaver holder(Local(table));
    try {
        TFileSaver late(Local(table), std::chrono::milliseconds(100));
        QFAIL("no error");
    } catch (const EFCreateError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Cannot create file \"" + table +
                                                  "\". The process cannot access the file because it is being used "
                                                  "by another process");
    }
    QCOMPARE(ReadBytes(table), QByteArray("old\r\n"));
}

// Two application folders whose CvTable links lead to one shared table
// exclude each other.
void TestFileSaver::lockIsBesideTheLinksTarget()
{
    QTemporaryDir root;
    for (const char* folder : {"one", "two", "shared"})
        QVERIFY(QDir(root.path()).mkdir(folder));
    WriteBytes(root.filePath("shared/CvTable"), "old\r\n");
    QCOMPARE(::symlink("../shared/CvTable", Local(root.filePath("one/CvTable")).c_str()), 0);
    QCOMPARE(::symlink("../shared/CvTable", Local(root.filePath("two/CvTable")).c_str()), 0);
    const TFileSaver holder(Local(root.filePath("one/CvTable")));
    QVERIFY_THROWS_EXCEPTION(EFCreateError,
                             TFileSaver(Local(root.filePath("two/CvTable")), std::chrono::milliseconds(100)));
}

// A save killed while holding the lock leaves its lock file; the lock went
// with the process, so the next save takes it and removes the file.
void TestFileSaver::lockLeftByASaverThatDiedIsTaken()
{
    QTemporaryDir dir;
    const QString table = dir.filePath("CvTable");
    WriteBytes(table, "old\r\n");
    WriteBytes(table + ".spooltab-lock", "");
    TStringList{"new"}.SaveToFile(Local(table));
    QCOMPARE(ReadBytes(table), QByteArray("new\r\n"));
    QCOMPARE(Entries(dir.path()), QStringList{"CvTable"});
}

void TestFileSaver::linkOfAnotherUserIsRefused_data()
{
    QTest::addColumn<QString>("foreign"); // which link belongs to another user
    QTest::newRow("CvTable itself") << "CvTable";
    QTest::newRow("a link it leads through") << "hop";
}

// A link of another user, anywhere on the way, is not followed: the file it
// leads to keeps its bytes, and the message names the link and its owner.
// Links of the operator and of root are followed (savesThroughLinks).
void TestFileSaver::linkOfAnotherUserIsRefused()
{
    QFETCH(QString, foreign);
    if (::geteuid() != 0)
        QSKIP("making a link of another user takes root");
    QTemporaryDir dir;
    WriteBytes(dir.filePath("victim"), "private\r\n");
    QCOMPARE(::symlink("hop", Local(dir.filePath("CvTable")).c_str()), 0);
    QCOMPARE(::symlink("victim", Local(dir.filePath("hop")).c_str()), 0);
    QCOMPARE(::lchown(Local(dir.filePath(foreign)).c_str(), 1234, 1234), 0);
    try {
        TStringList{"new"}.SaveToFile(Local(dir.filePath("CvTable")));
        QFAIL("no error");
    } catch (const EForeignLink& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Il collegamento simbolico \"" + dir.filePath(foreign) +
                                                  "\" appartiene a un altro utente (uid 1234) e non viene seguito: "
                                                  "potrebbe portare a un file che non è la tabella.");
    }
    QCOMPARE(ReadBytes(dir.filePath("victim")), QByteArray("private\r\n"));
    QCOMPARE(Entries(dir.path()), (QStringList{"CvTable", "hop", "victim"}));
}

// Asked right before the rename, with the old file open: a refusal leaves
// the old file as it was and no temporary file behind; the bytes were put
// in pieces and arrive whole.
void TestFileSaver::refusalBeforeTheRenameKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString table = dir.filePath("CvTable");
    WriteBytes(table, "old\r\n");
    const auto produce = [](const TFileSaver::TPut& put) {
        for (int i = 0; i < 200000; ++i)
            put("line\r\n");
    };
    bool askedWithOld = false;
    QVERIFY(!TFileSaver(Local(table)).Write(produce, [&](int fd) {
        char first[3] = {};
        askedWithOld = fd >= 0 && ::pread(fd, first, 3, 0) == 3 && QByteArray(first, 3) == "old";
        return false;
    }));
    QVERIFY(askedWithOld);
    QCOMPARE(ReadBytes(table), QByteArray("old\r\n"));
    QCOMPARE(Entries(dir.path()), QStringList{"CvTable"});

    QVERIFY(TFileSaver(Local(table)).Write(produce, [](int) { return true; }));
    QCOMPARE(ReadBytes(table), QByteArray("line\r\n").repeated(200000));
    QCOMPARE(Entries(dir.path()), QStringList{"CvTable"});
}

QTEST_MAIN(TestFileSaver)
#include "tst_filesaver.moc"
