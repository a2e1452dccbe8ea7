// A program that opens CvTable for writing at the very moment "Salva"
// renames the new table over it: its open is held back by the save's lease
// and then reaches the replaced file. What it writes must not be lost: the
// save puts it back and merges the editor's changes onto it.

#include "appfolder.h"
#include "conversiontable.h"
#include "stillwait.h"
#include "../testbytes.h"

#include <QProcess>
#include <QtTest>

#include <memory>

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

class TestLateWriter : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writerHeldBackByTheRenameIsMergedNotLost();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestLateWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    SetApplicationFolderOverride(m_dir->path());
    m_path = m_dir->filePath("CvTable");
}

void TestLateWriter::cleanup()
{
    SetApplicationFolderOverride({});
    m_dir.reset();
}

void TestLateWriter::writerHeldBackByTheRenameIsMergedNotLost()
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

QTEST_GUILESS_MAIN(TestLateWriter)
#include "tst_latewriter.moc"
