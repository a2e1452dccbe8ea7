// Where MSpool, Modelli and CvTable live: beside a portable copy, in the
// user's data folder when installed, or where the command line says.

#include "appfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestAppFolder : public QObject {
    Q_OBJECT

private slots:
    void portableCopyKeepsItsDataBesideIt();
    void installedCopyUsesTheUserDataFolder_data();
    void installedCopyUsesTheUserDataFolder();
    void readOnlyFolderUsesTheUserDataFolder();
    void overrideWinsUntilCleared();
};

void TestAppFolder::portableCopyKeepsItsDataBesideIt()
{
    QTemporaryDir exe, data;
    QCOMPARE(DefaultApplicationFolder(exe.path(), QStringLiteral("/usr/bin"), data.filePath("spooltab")),
             exe.path() + u'/');
    QVERIFY(!QFileInfo::exists(data.filePath("spooltab")));
}

void TestAppFolder::installedCopyUsesTheUserDataFolder_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("same path") << false;
    // /bin and /usr/bin are one folder on Debian: the comparison is of the
    // folders, not of their spellings.
    QTest::newRow("through a symbolic link") << true;
}

// Even where the program's folder can be written to (root can write
// anywhere), the folder it is installed into never receives its data; the
// data folder is made with its parents.
void TestAppFolder::installedCopyUsesTheUserDataFolder()
{
    QFETCH(bool, throughLink);
    QTemporaryDir root;
    const QString bin = root.filePath("usr/bin");
    QVERIFY(QDir().mkpath(bin));
    QString exe = bin;
    if (throughLink) {
        exe = root.filePath("bin");
        QVERIFY(QFile::link(bin, exe));
    }
    const QString data = root.filePath("home/.local/share/spooltab");

    QCOMPARE(DefaultApplicationFolder(exe, bin, data), data + u'/');
    QVERIFY(QFileInfo(data).isDir());
    QVERIFY(!QFileInfo::exists(bin + QStringLiteral("/MSpool")));
}

void TestAppFolder::readOnlyFolderUsesTheUserDataFolder()
{
    if (::geteuid() == 0)
        QSKIP("root may write into a read-only folder");
    QTemporaryDir root;
    const QString exe = root.filePath("opt");
    QVERIFY(QDir().mkpath(exe));
    QVERIFY(::chmod(QFile::encodeName(exe).constData(), 0555) == 0);
    const QString data = root.filePath("data/spooltab");

    QCOMPARE(DefaultApplicationFolder(exe, QStringLiteral("/usr/bin"), data), data + u'/');
    QVERIFY(QFileInfo(data).isDir());
    ::chmod(QFile::encodeName(exe).constData(), 0755);
}

void TestAppFolder::overrideWinsUntilCleared()
{
    QTemporaryDir chosen;
    SetApplicationFolderOverride(chosen.path());
    QCOMPARE(ApplicationFolder(), chosen.path() + u'/');
    SetApplicationFolderOverride({});
    // The test program's build folder is writable and not an install folder.
    QCOMPARE(ApplicationFolder(), QCoreApplication::applicationDirPath() + u'/');
}

QTEST_GUILESS_MAIN(TestAppFolder)
#include "tst_appfolder.moc"
