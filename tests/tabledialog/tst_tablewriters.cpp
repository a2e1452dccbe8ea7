// "Salva" while another program writes CvTable: a writer that truncates the
// file and writes it slowly, one that pauses with the file closed, one that
// never stops, and a change that comes while the new table is being
// written. Real writers: a shell process, and a thread for the last case.

#include "conversiontable.h"
#include "errors.h"
#include "stillwait.h"
#include "tablefixture.h"

#include <QLabel>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <numeric>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// 50 entries, one for each byte 0xC0-0xF1, and the halves a writer writes.
QByteArray Entries(int from, int to)
{
    QByteArray bytes;
    for (int i = from; i < to; ++i)
        bytes += char(0xC0 + i) + QByteArray("=v") + QByteArray::number(i).rightJustified(2, '0') + "\r\n";
    return bytes;
}
const QByteArray kFirstHalf = Entries(0, 25);
const QByteArray kSecondHalf = Entries(25, 50) + "Y=ipsilon\r\n";

// A shell that writes `first` to `path`, waits `pauseMs`, then writes
// `second`: through one descriptor kept open (truncating once, as an editor
// rewriting in place does), or closing the file in the pause and appending
// after it.
class TWriter {
public:
    TWriter(const QString& path, const QByteArray& first, const QByteArray& second, int pauseMs, bool keepOpen)
        : m_path(path), m_first(first.size())
    {
        WriteBytes(m_parts.filePath("first"), first);
        WriteBytes(m_parts.filePath("second"), second);
        const QString script = keepOpen ? QStringLiteral("exec 3>\"$1\"; cat \"$2\" >&3; sleep \"$4\"; cat \"$3\" >&3")
                                        : QStringLiteral("cat \"$2\" >\"$1\"; sleep \"$4\"; cat \"$3\" >>\"$1\"");
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral("/bin/sh"),
                        {QStringLiteral("-c"), script, QStringLiteral("writer"), path, m_parts.filePath("first"),
                         m_parts.filePath("second"), QString::number(pauseMs / 1000.0)});
    }
    ~TWriter() { Finish(); }

    // Until the first part is in the file.
    bool WaitForFirstPart()
    {
        for (int i = 0; i < 500; ++i) {
            if (QFileInfo(m_path).size() == m_first)
                return true;
            QThread::msleep(5);
        }
        return false;
    }
    bool Finish()
    {
        if (m_process.state() != QProcess::NotRunning)
            m_process.waitForFinished(10000);
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QTemporaryDir m_parts;
    QString m_path;
    qint64 m_first;
    QProcess m_process;
};

} // namespace

class TestTableWriters : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writerKeepingTheFileOpenIsWaitedFor();
    void pauseWithTheFileClosedAsksAboutTheMissingEntries_data();
    void pauseWithTheFileClosedAsksAboutTheMissingEntries();
    void writerThatNeverStopsIsReported();
    void changeDuringTheSaveIsMerged_data();
    void changeDuringTheSaveIsMerged();

private:
    // The questions "Salva" asked about the file, by their text.
    QStringList Asked() const { return FileQuestions(*m_fx.boxes); }

    TTableFixture m_fx;
};

void TestTableWriters::init() { m_fx.Init(); }

void TestTableWriters::cleanup() { m_fx.Cleanup(); }

// The writer truncates CvTable, writes half of it and pauses with the file
// open; "Salva" in the pause waits for it to finish, saying so, and then
// merges the whole file: no entry is lost, nothing is asked. Meanwhile the
// dialog answers (its timers run, it paints) but takes no key and does not
// close.
void TestTableWriters::writerKeepingTheFileOpenIsWaitedFor()
{
    m_fx.WriteTable(kFirstHalf + Entries(25, 50));
    QStringList notes;
    int ticks = 0;
    bool tried = false;
    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        Type("ics");
        TWriter writer(m_fx.TablePath(), kFirstHalf, kSecondHalf, 1500, true);
        QVERIFY(writer.WaitForFirstPart());
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!dialog.Saving())
                return;
            ++ticks;
            if (!dialog.LblNota->text().isEmpty() && !notes.contains(dialog.LblNota->text()))
                notes << dialog.LblNota->text();
            if (ticks == 20) {
                tried = true;
                QTest::keyClicks(QApplication::focusWidget(), "zz");
                dialog.close();
                dialog.repaint();
            }
        });
        watch.start(10);
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
        QVERIFY(writer.Finish());
        QVERIFY(!dialog.isVisible());
    });
    QVERIFY(run.shown);
    QVERIFY(!run.leftOpen);
    QCOMPARE(m_fx.Errors(), QStringList());
    QCOMPARE(Asked(), QStringList());
    QCOMPARE(notes, QStringList{"Un altro programma sta scrivendo CvTable: attendo che finisca…"});
    QVERIFY2(ticks > 50, qPrintable(QString::number(ticks)));
    QVERIFY(tried);
    QCOMPARE(m_fx.Table(), kFirstHalf + kSecondHalf + "X=ics\r\n");
}

void TestTableWriters::pauseWithTheFileClosedAsksAboutTheMissingEntries_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("save without them, once the writer has finished") << "Salva senza" << true;
    QTest::newRow("keep them, once the writer has finished") << "Conserva le voci" << true;
    QTest::newRow("Annulla: nothing written") << "Annulla" << false;
}

// The writer closes the file between its halves: a still file with 25
// entries less. "Salva" asks before it deletes them; by the time the
// operator answers the writer has finished, so the save starts over on the
// whole file and loses nothing, whatever the answer.
void TestTableWriters::pauseWithTheFileClosedAsksAboutTheMissingEntries()
{
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    m_fx.WriteTable(kFirstHalf + Entries(25, 50));
    std::unique_ptr<TWriter> writer;
    // The operator reads the question while the writer finishes.
    m_fx.boxes->SetOnBox([&](const TOperatorBox&) {
        if (!writer->Finish())
            qWarning("the writer failed");
    });
    m_fx.boxes->Choose({answer});
    const auto run = m_fx.Open("X", [&](TFrmTab& dialog) {
        Type("ics");
        writer = std::make_unique<TWriter>(m_fx.TablePath(), kFirstHalf, kSecondHalf, 2000, false);
        QVERIFY(writer->WaitForFirstPart());
        QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
        QCOMPARE(dialog.isVisible(), !closes);
        QCOMPARE(Lines(*dialog.ValueListEditor1).size(), 51);
    });
    QVERIFY(run.shown);
    QCOMPARE(m_fx.Errors(), QStringList());
    QCOMPARE(Asked(), QStringList{"Il file CvTable ha 25 voci in meno da quando è stato aperto: «Ù=v25», «Ú=v26», "
                                  "«Û=v27», «Ü=v28», «Ý=v29» e altre 20.\n\nForse un altro programma le ha eliminate, "
                                  "o lo sta ancora scrivendo.\nSalvare la tabella senza queste voci?"});
    QCOMPARE(m_fx.Table(), kFirstHalf + kSecondHalf + (closes ? QByteArray("X=ics\r\n") : QByteArray()));
}

// A program that rewrites the table ten times a second for good: the save
// waits its limit, says why it gives up, and writes nothing.
void TestTableWriters::writerThatNeverStopsIsReported()
{
    m_fx.WriteTable("a=1\r\n");
    const std::string path = m_fx.TablePath().toStdString();
    const TTableSnapshot loaded = ReadConversionTableSnapshot(path);
    QProcess writer;
    writer.start("/bin/sh", {"-c", "while :; do printf 'a=1\\r\\nb=2\\r\\n' >\"$1\"; sleep 0.1; done", "writer",
                             m_fx.TablePath()});
    QVERIFY(writer.waitForStarted());
    // Saving before the writer's first round would rightly find the table
    // as loaded.
    QTRY_VERIFY(m_fx.Table().contains("b=2"));
    int waited = 0;
    TSaveQuestions questions;
    questions.waiting = [&] { ++waited; };
    // Kept still for ten of the writer's rounds: a busy machine that holds
    // the writer up for a round or two must not pass for its end.
    const TStillTiming timing{std::chrono::milliseconds(1000), std::chrono::milliseconds(2000),
                              std::chrono::milliseconds(20)};
    QElapsedTimer clock;
    clock.start();
    try {
        SaveConversionTable(path, loaded, TStringList{"a=1", "X=ics"}, {0, -1}, questions, timing);
        QFAIL("the table was saved");
    } catch (const EError& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 "Un altro programma sta ancora scrivendo il file \"" + m_fx.TablePath() +
                     "\" dopo 2 secondi di attesa: la tabella non è stata salvata. Riprovare quando avrà finito.");
    }
    QVERIFY(clock.elapsed() >= 2000);
    writer.kill();
    writer.waitForFinished();
    QCOMPARE(waited, 1);
    QVERIFY(!m_fx.Table().contains("X=ics"));
    QCOMPARE(m_fx.FolderEntries(), QStringList{"CvTable"});
}

void TestTableWriters::changeDuringTheSaveIsMerged_data()
{
    QTest::addColumn<int>("line"); // the line changed in place, or -1: a line appended
    QTest::newRow("appended while the new table is written: the save starts over") << -1;
    QTest::newRow("changed while compared, near the end: the rest read is short") << 299990;
    QTest::newRow("changed while compared, the first line: the whole file read") << 0;
    QTest::newRow("changed while compared, the last line") << 299999;
}

// Another program changes CvTable of 300 000 lines during "Salva", and the
// save merges the change in. It appends a line while the new table is being
// written: the old file is no longer the one read when the new one would
// replace it, so the save starts over. Or it changes a line in place as soon
// as "Salva" holds the save's lock, while the file is being compared with
// the lines loaded and what differs is read: whichever part of the change
// the save saw, the table written is the file with that line changed. The
// editor's new entry comes after it either way.
void TestTableWriters::changeDuringTheSaveIsMerged()
{
    QFETCH(int, line);
    const bool appends = line < 0;
    TStringList loadedLines;
    for (int i = 0; i < 300000; ++i)
        loadedLines.Add(appends ? "k=" + std::to_string(i) : "k" + std::to_string(i) + "=valore");
    const std::string path = m_fx.TablePath().toStdString();
    {
        TStringList copy = loadedLines;
        copy.SaveToFile(path);
    }
    TTableSnapshot loaded = ReadConversionTableSnapshot(path);
    if (!appends)
        loaded.lines.Share(); // as the dialog holds it
    TStringList mine = loaded.lines;
    mine.Add("X=ics");
    std::vector<int> origins(static_cast<std::size_t>(loadedLines.Count()));
    std::iota(origins.begin(), origins.end(), 0);
    origins.push_back(-1);
    // Where line `line` has its value's first byte.
    off_t offset = 0;
    for (int i = 0; i < line; ++i)
        offset += static_cast<off_t>(loadedLines[i].size() + 2);
    if (!appends)
        offset += static_cast<off_t>(loadedLines[line].find('=') + 1);

    const std::string lock = path + ".spooltab-lock";
    std::atomic<bool> stop{false};
    std::atomic<bool> changed{false};
    std::atomic<bool> duringSave{false};
    // Appends once the new table's temporary file (not the save's lock file) is there.
    const QDir folder(m_fx.Folder());
    const auto append = [&] {
        const QStringList beside = folder.entryList({"CvTable.spooltab-??????"}, QDir::Files | QDir::Hidden);
        if (beside.isEmpty())
            return;
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        if (fd < 0)
            return;
        if (::write(fd, "w=1\r\n", 5) == 5)
            changed = true;
        ::close(fd);
    };
    // Changes the line once the save holds its lock.
    const auto change = [&] {
        if (::access(lock.c_str(), F_OK) != 0)
            return;
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        if (::pwrite(fd, "V", 1, offset) == 1)
            changed = true;
        ::close(fd);
        duringSave = ::access(lock.c_str(), F_OK) == 0;
    };
    std::thread writer([&] {
        while (!stop && !changed)
            appends ? append() : change();
    });
    bool saved = false;
    try {
        saved = SaveConversionTable(path, loaded, mine, origins, {});
    } catch (...) {
        stop = true;
        writer.join();
        throw;
    }
    stop = true;
    writer.join();
    QVERIFY(saved);
    QVERIFY(changed);
    if (appends) {
        loadedLines.Add("w=1");
    } else {
        QVERIFY(duringSave);
        loadedLines.SetStrings(line, "k" + std::to_string(line) + "=Valore");
    }
    loadedLines.Add("X=ics");
    QCOMPARE(m_fx.Table(), QByteArray::fromStdString(loadedLines.Text()));
    QCOMPARE(m_fx.FolderEntries(), QStringList{"CvTable"});
}

QTEST_MAIN(TestTableWriters)
#include "tst_tablewriters.moc"
