#include "appfolder.h"
#include "conversiontable.h"
#include "errors.h"
#include "stillwait.h"
#include "stringlist.h"
#include "tablemerge.h"
#include "../testbytes.h"

#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <numeric>

#include <sys/syscall.h>

namespace {

// Whether process `pid` is waiting inside open() now.
bool WaitsInOpen(qint64 pid)
{
    QFile syscall(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!syscall.open(QIODevice::ReadOnly))
        return false;
    const QByteArray number = syscall.readAll().split(' ').value(0);
    return number == QByteArray::number(SYS_openat) || number == QByteArray::number(SYS_open);
}

} // namespace

class TestConversionTable : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nulByteRefusesTable_data();
    void nulByteRefusesTable();
    void unreadableTable_data();
    void unreadableTable();
    void saveMergesLikeTheWholeFile_data();
    void saveMergesLikeTheWholeFile();
    void writerHeldBackByTheRenameIsMergedNotLost();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestConversionTable::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    SetApplicationFolderOverride(m_dir->path());
    m_path = m_dir->filePath("CvTable");
}

void TestConversionTable::cleanup()
{
    // The override goes first, so the application folder does not name a directory that is already
    // deleted.
    SetApplicationFolderOverride({});
    m_dir.reset();
}

void TestConversionTable::nulByteRefusesTable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::newRow("first byte") << QByteArray("\0a=1\r\n", 6) << 0;
    // The length is passed because a QByteArray built from the bare literal would stop at the
    // first NUL. "a=1\r\n" takes offsets 0 to 4 and "b" takes 5, so the NUL is at 6.
    QTest::newRow("inside a line") << QByteArray("a=1\r\nb\0c\r\n", 10) << 6;
    QTest::newRow("last byte, after the last line") << QByteArray("a=1\r\n\0", 6) << 5;
    QTest::newRow("two of them: the first counts") << QByteArray("x\0\0", 3) << 1;
}

void TestConversionTable::nulByteRefusesTable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    WriteBytes(m_path, bytes);
    try {
        ReadConversionTable(m_path.toStdString());
        QFAIL("the table was read");
    } catch (const EError& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 "Il file \"" + m_path + "\" contiene un byte nullo (0x00) all'offset " + QString::number(offset) +
                     ": la tabella non viene aperta, perché salvandola si perderebbero le righe che seguono.");
    }
    QCOMPARE(ReadBytes(m_path), bytes);
}

void TestConversionTable::unreadableTable_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << false << "No such file or directory";
    QTest::newRow("a folder named CvTable") << true << "Is a directory";
}

void TestConversionTable::unreadableTable()
{
    QFETCH(bool, folder);
    QFETCH(QString, reason);
    if (folder)
        QVERIFY(QDir().mkdir(m_path));
    // init leaves the path free, so without the mkdir this row tests a missing file.
    QCOMPARE(QString::fromStdString(ConversionTablePath()), m_path);
    try {
        ReadConversionTable(ConversionTablePath());
        QFAIL("the table was read");
    } catch (const EFOpenError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Cannot open file \"" + m_path + "\". " + reason);
    }
}

namespace {

// The loaded table: lines "k0=0" to "k29=29" (or to a `count` - 1), CR LF
// each.
QByteArray LoadedTable(int count = 30)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "k" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    return text;
}

QByteArray Line(int i) { return "k" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n"; }

} // namespace

void TestConversionTable::saveMergesLikeTheWholeFile_data()
{
    QTest::addColumn<QByteArray>("file"); // the table as another program left it
    QTest::addColumn<int>("count");       // the lines of the table loaded

    const QByteArray loaded = LoadedTable();
    auto without = [&](std::initializer_list<int> gone) {
        QByteArray text;
        for (int i = 0; i < 30; ++i)
            if (std::find(gone.begin(), gone.end(), i) == gone.end())
                text += Line(i);
        return text;
    };
    const int mid = int(loaded.indexOf(Line(15)));
    QTest::newRow("a line inserted at the top") << "new=1\r\n" + loaded << 30;
    QTest::newRow("a line added at the end") << loaded + "new=1\r\n" << 30;
    QTest::newRow("a line inserted in the middle") << loaded.left(mid) + "new=1\r\n" + loaded.mid(mid) << 30;
    QTest::newRow("the first line deleted") << without({0}) << 30;
    QTest::newRow("the last line deleted") << without({29}) << 30;
    QTest::newRow("lines deleted in the middle") << without({14, 15, 16}) << 30;
    QTest::newRow("a line the editor changed deleted") << without({5}) << 30;
    QTest::newRow("separate changes, inserts and deletes")
        << QByteArray("k0=zero\r\n") + without({0, 8, 20, 29}).replace("k12=12", "k12=dodici") + "k29=end\r\n"
        << 30;
    // The file's head and tail could share "k1=1": it is counted once.
    QTest::newRow("head and tail overlap") << Line(0) + Line(1) + Line(1) + without({0, 1}) << 30;
    QTest::newRow("the first line repeated") << Line(0) + without({}) << 30;
    QTest::newRow("LF line ends") << QByteArray(loaded).replace("\r\n", "\n") << 30;
    QTest::newRow("LF line ends, a line inserted")
        << QByteArray(loaded.left(mid) + "new=1\r\n" + loaded.mid(mid)).replace("\r\n", "\n") << 30;
    QTest::newRow("CR line ends, the first line deleted") << without({0}).replace("\r\n", "\r") << 30;
    QTest::newRow("the last line without its line end") << "new=1\r\n" + loaded.chopped(2) << 30;
    QTest::newRow("an empty line added at the end") << loaded + "\r\n" << 30;
    QTest::newRow("shrunk to nothing") << QByteArray() << 30;
    QTest::newRow("grown by a large block in the middle")
        << loaded.left(mid) + QByteArray("big=") + QByteArray(600 * 1024, 'b') + "\r\n" + loaded.mid(mid) << 30;
    QByteArray many;
    for (int i = 0; i < 40000; ++i)
        many += "n" + QByteArray::number(i) + "=x\r\n";
    QTest::newRow("grown by many lines at the top") << many + loaded << 30;
    // Past the lines a save reads in place: the rest lines up from the end.
    QByteArray big = LoadedTable(3000);
    big.replace("k0=0\r\n", "k0=zero\r\n").replace("k2999=2999", "k2999=fine");
    const int half = int(big.indexOf("k1500="));
    QTest::newRow("large, ends changed, a line inserted between")
        << big.left(half) + "nuova=1\r\n" + big.mid(half) << 3000;
    QTest::newRow("large, ends changed, a line deleted between")
        << big.left(half) + big.mid(big.indexOf("k1501=")) << 3000;
    QTest::newRow("large, ends changed, lines the editor changed and deleted moved")
        << "nuova=1\r\n" + big.left(half).replace("k5=5", "k5=loro") + big.mid(big.indexOf("k1501=")) << 3000;
}

// "Salva" after another program changed the table: whatever the change, the
// file written is the merge of the editor's changes with the whole file as
// it is (the editor changed one line, deleted one and added one; a
// conflict keeps the editor's line, a question about deletions keeps them
// deleted).
void TestConversionTable::saveMergesLikeTheWholeFile()
{
    QFETCH(QByteArray, file);
    QFETCH(int, count);
    WriteBytes(m_path, LoadedTable(count));
    const TTableSnapshot loaded = ReadConversionTableSnapshot(m_path.toStdString());
    TStringList mine = loaded.lines;
    std::vector<int> origins(static_cast<std::size_t>(count));
    std::iota(origins.begin(), origins.end(), 0);
    mine.SetStrings(5, "k5=mine");
    mine.Delete(22);
    origins.erase(origins.begin() + 22);
    mine.Add("mine=new");
    origins.push_back(-1);
    WriteBytes(m_path, file);

    TStringList theirs;
    theirs.SetText(Bytes(file));
    const TTableMerge whole(loaded.lines, mine, origins, theirs);
    QByteArray expected;
    whole.ForEachLine(std::vector<bool>(whole.Conflicts().size(), true), false, [&](std::string_view line) {
        expected += QByteArray(line.data(), qsizetype(line.size())) + "\r\n";
    });

    TSaveQuestions questions;
    questions.conflict = [](const TTableConflict&) { return TConflictChoice::KeepMine; };
    questions.deletions = [](const TTableDeletions&) { return TConflictChoice::KeepTheirs; };
    const TStillTiming timing{std::chrono::milliseconds(0), std::chrono::milliseconds(2000),
                              std::chrono::milliseconds(1)};
    QVERIFY(SaveConversionTable(m_path.toStdString(), loaded, mine, origins, questions, timing));
    QCOMPARE(ReadBytes(m_path), expected);
}

// A program that opens CvTable for writing at the very moment "Salva"
// renames the new table over it: its open is held back by the save's lease
// and then reaches the replaced file. What it writes must not be lost: the
// save puts it back and merges the editor's changes onto it.
void TestConversionTable::writerHeldBackByTheRenameIsMergedNotLost()
{
    WriteBytes(m_path, "A=a\r\nB=b\r\n");
    const std::string path = m_path.toStdString();
    const TTableSnapshot loaded = ReadConversionTableSnapshot(path);
    TStringList mine = loaded.lines;
    mine.Add("C=c");

    // The other program rewrites the table with an entry of its own, the
    // way a script or an editor saving in place does.
    QProcess writer;
    int replacings = 0;
    bool heldBack = false;
    TSaveQuestions questions;
    questions.replacing = [&] {
        if (replacings++ > 0)
            return;
        writer.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("printf 'A=a\\r\\nB=b\\r\\nD=d\\r\\n' >\"$1\""),
                      QStringLiteral("writer"), m_path});
        if (!writer.waitForStarted())
            return;
        for (int i = 0; i < 500 && !heldBack; ++i) {
            heldBack = WaitsInOpen(writer.processId());
            if (!heldBack)
                QThread::msleep(10);
        }
    };
    TStillTiming timing;
    timing.still = std::chrono::milliseconds(100);
    timing.limit = std::chrono::milliseconds(5000);
    timing.poll = std::chrono::milliseconds(10);

    QVERIFY(SaveConversionTable(path, loaded, mine, {0, 1, -1}, questions, timing));
    QVERIFY(writer.waitForFinished());
    if (!heldBack)
        QSKIP("this file system grants no leases, so no writer is held back at the rename");
    QCOMPARE(writer.exitCode(), 0);
    QVERIFY(replacings >= 2);
    QFile saved(m_path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("A=a\r\nB=b\r\nD=d\r\nC=c\r\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"CvTable"});
}

QTEST_MAIN(TestConversionTable)
#include "tst_conversiontable.moc"
