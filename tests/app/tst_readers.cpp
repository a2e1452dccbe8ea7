// The two readers as the window runs them, on a header list and a grid of
// the test's own.

#include "errors.h"
#include "spoolformat.h"
#include "windowfixture.h"
#include "../spool/spoolfixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Listing the directory can itself hold a descriptor open, which then appears in each count. Only
// the difference between two calls is meaningful.
int OpenFileCount() { return static_cast<int>(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()); }

std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The most memory the process has held so far, in KiB.
long PeakMemory()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux this is a high-water mark that never falls, so two readings differ only by growth
    // beyond the earlier peak.
    return usage.ru_maxrss;
}

// `head`, then a hole up to `size` bytes: a file as large as a real one that
// takes no room on the disk.
void WriteSparse(const QString& path, const QByteArray& head, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(head), head.size());
    // Growing the file writes no data; the bytes after `head` read back as zeros.
    QVERIFY(file.resize(size));
}

} // namespace

// One window serves the whole class, because only its two load methods are used. The header list
// and the grid that they fill belong to the test and are replaced before each test function and
// each data row.
class TestReaders : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void spoolFiles_data();
    void spoolFiles();
    void textFiles_data();
    void textFiles();
    void emptyTextFileChangesNothing();
    void malformedSpoolIsRefused_data();
    void malformedSpoolIsRefused();
    void headerPastTheBoundIsRefused_data();
    void headerPastTheBoundIsRefused();
    void missingFiles();
    void spoolHeldByAnotherIsNotOpened();
    void waitCursorOnlyForSpoolAndOnlyWhileReading();

private:
    // The state a previous, good load leaves: a header row and a page.
    void LoadPrevious();
    QStringList HeaderRows() const;
    void LoadSpoolFile(const QString& path) { m_fx->window->LoadSpoolFile(Local(path), *m_header, *m_grid, 66); }
    // True also for an empty file that loads nothing, see emptyTextFileChangesNothing; a file that
    // cannot be opened or is refused ends in an exception instead.
    bool LoadTextFile(const QString& path) { return m_fx->window->LoadTextFile(Local(path), *m_header, *m_grid, 66); }

    // The window whose readers these are.
    std::unique_ptr<TAppFixture> m_fx;
    // Shared by all tests, so a name used by one is visible to the next. missingFiles needs
    // gone.txt and gone.spool never to be written here.
    QTemporaryDir m_dir;
    std::unique_ptr<TValueListEditor> m_header;
    std::unique_ptr<TSpoolGrid> m_grid;
};

void TestReaders::initTestCase()
{
    m_fx = std::make_unique<TAppFixture>();
    m_fx->Open();
}

void TestReaders::cleanupTestCase() { m_fx.reset(); }

void TestReaders::init()
{
    // Replacing the grid also drops the progress handler set by
    // waitCursorOnlyForSpoolAndOnlyWhileReading, which refers to a local variable of that test.
    m_header = std::make_unique<TValueListEditor>();
    m_grid = std::make_unique<TSpoolGrid>();
}

// Loading this first lets a test tell "replaced" from "left alone": the row "OLD|1" and the "o" of
// "old line" in cell (0, 0) are the marks that later checks look for.
void TestReaders::LoadPrevious()
{
    const QString path = m_dir.filePath("previous.txt");
    WriteBytes(path, "OLD=1\r\nold line\r\n");
    LoadTextFile(path);
    QCOMPARE(HeaderRows(), QStringList{"OLD|1"});
    QCOMPARE(m_grid->Cells(0, 0), std::string("o"));
}

// One "key|value" text per row that the header list shows.
QStringList TestReaders::HeaderRows() const
{
    QStringList rows;
    auto* model = m_header->model();
    for (int r = 0; r < model->rowCount(); ++r)
        rows << model->index(r, 0).data().toString() + "|" + model->index(r, 1).data().toString();
    return rows;
}

void TestReaders::spoolFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("spool");
    // Four bytes of lead-in and two lengths of four bytes make 12. The header list shows one blank
    // row when it has no items, hence "|" rather than an empty list.
    QTest::newRow("12 bytes, both lengths 0") << Container("", "") << QStringList{"|"} << QStringList{};
    QTest::newRow("items and pages") << Container("A=1,B=2", "L1\r\nL2\f\r\nL3")
                                     << QStringList{"A|1", "B|2"} << QStringList{"L1", "L2\f", "L3"};
    // The content of the lead-in does not matter, and whatever follows the counted text is
    // ignored.
    QTest::newRow("other lead-in, trailing bytes")
        << Container("A=1,B=2", "L1\r\nL2\f\r\nL3", "\x01\x02\x03\x04") + QByteArray(5000, '\xff')
        << QStringList{"A|1", "B|2"} << QStringList{"L1", "L2\f", "L3"};
    // An item without "=" becomes a value with an empty key, and a repeated key keeps both of its
    // rows.
    QTest::newRow("item without =, duplicate keys")
        << Container("NOTE K=1 K=2", "x") << QStringList{"|NOTE", "K|1", "K|2"} << QStringList{"x"};
    QTest::newRow("items on separate lines, quoted keeps line end")
        << Container("A=1\r\nB=2 \"C=x\r\ny\"", "x") << QStringList{"A|1", "B|2", "C|x\r\ny"} << QStringList{"x"};
    // The explicit size 7 is needed because a QByteArray made from a plain literal would stop at
    // the nul. The text still loads, since its place comes from the header's stored length and not
    // from the nul.
    QTest::newRow("nul ends the header, the text loads in full")
        << Container(QByteArray("A=1\0B=2", 7), "t1\r\nt2") << QStringList{"A|1"} << QStringList{"t1", "t2"};
    QTest::newRow("nul ends the text")
        << Container("A=1", QByteArray("t1\r\nt2\0rest\r\nt3", 15)) << QStringList{"A|1"} << QStringList{"t1", "t2"};
    // A length of -1 counts as 0: the text length is read right after it, and its 3 bytes are
    // "abc".
    QTest::newRow("negative header length")
        << QByteArray("LEAD") + Le32(-1) + Le32(3) + "abc" << QStringList{"|"} << QStringList{"abc"};
}

void TestReaders::spoolFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, header);
    QFETCH(QStringList, spool);
    LoadPrevious();
    const QString path = m_dir.filePath("s.spool");
    WriteBytes(path, file);
    LoadSpoolFile(path);
    QCOMPARE(HeaderRows(), header);
    QStringList lines;
    for (const auto& l : m_grid->Spool().ToVector())
        lines << QString::fromLatin1(l.c_str());
    QCOMPARE(lines, spool);
    QCOMPARE(m_grid->PageRows(), 66);
    QVERIFY(m_grid->IsFirstPage());
    // A cell holds one character, so the first cell is the first byte of the first line. An empty
    // spool has no line to index and gives an empty cell.
    QCOMPARE(m_grid->Cells(0, 0), spool.isEmpty() ? std::string() : std::string(1, spool[0].toLatin1()[0]));
}

void TestReaders::textFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("spool");
    // The quotes keep "Stock report" together as one value. The form feed stays part of its line,
    // and the final line end adds no empty line.
    QTest::newRow("header and lines") << QByteArray("\"T=Stock report\",P=1\r\nline 1\r\nline 2\f\r\n")
                                      << QStringList{"T|Stock report", "P|1"} << QStringList{"line 1", "line 2\f"};
    QTest::newRow("one line: empty spool") << QByteArray("A=1") << QStringList{"A|1"} << QStringList{};
    // The first line is the header even when it is empty, so "first" already belongs to the spool.
    // A bare line feed ends a line as CR LF does.
    QTest::newRow("leading line end: no items")
        << QByteArray("\nfirst\nsecond") << QStringList{"|"} << QStringList{"first", "second"};
    QTest::newRow("byte-order mark stays in the first item")
        << QByteArray("\xef\xbb\xbfK=v\r\nx") << QStringList{QString::fromLatin1("\xef\xbb\xbfK|v")}
        << QStringList{"x"};
}

void TestReaders::textFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, header);
    QFETCH(QStringList, spool);
    LoadPrevious();
    const QString path = m_dir.filePath("t.txt");
    WriteBytes(path, file);
    QVERIFY(LoadTextFile(path));
    QCOMPARE(HeaderRows(), header);
    QStringList lines;
    for (const auto& l : m_grid->Spool().ToVector())
        lines << QString::fromLatin1(l.c_str());
    QCOMPARE(lines, spool);
    QCOMPARE(m_grid->PageIndex(), 1);
}

void TestReaders::emptyTextFileChangesNothing()
{
    LoadPrevious();
    // The second input has 4 bytes but begins with a nul, which ends the text at once, so it
    // counts as empty too.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\0abc", 4)}) {
        const QString path = m_dir.filePath("empty.txt");
        WriteBytes(path, bytes);
        QVERIFY(LoadTextFile(path));
        QCOMPARE(HeaderRows(), QStringList{"OLD|1"});
        QCOMPARE(m_grid->Cells(0, 0), std::string("o"));
    }
}

void TestReaders::malformedSpoolIsRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("ends in the lead-in") << QByteArray("LE") << "il file termina dentro il campo iniziale (offset 0)";
    // The file has 4 + 4 + 3 = 11 bytes, fewer than the 50 that the header claims.
    QTest::newRow("header runs past the end") << QByteArray("LEAD") + Le32(50) + "abc"
                                              << "la lunghezza dell'intestazione (50 byte) supera il file (11 byte)";
    // Here the header is complete and only the text is too long: 4 + 4 + 3 + 4 + 2 = 17 bytes in
    // all.
    QTest::newRow("text runs past the end") << QByteArray("LEAD") + Le32(3) + "A=1" + Le32(1000000) + "ab"
                                            << "la lunghezza del testo (1.000.000 byte) supera il file (17 byte)";
}

void TestReaders::malformedSpoolIsRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    LoadPrevious();
    const QString path = m_dir.filePath("bad.spool");
    WriteBytes(path, file);
    const int filesBefore = OpenFileCount();
    try {
        LoadSpoolFile(path);
        QFAIL("accepted");
    } catch (const EError& e) {
        // Named as the operator knows it, not by the path it was opened with.
        QCOMPARE(QString::fromUtf8(e.what()), "Il file \"bad.spool\" non è uno spool valido: " + reason);
    }
    // The failed load must have closed its file and, below, taken back its wait cursor.
    QCOMPARE(OpenFileCount(), filesBefore);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(m_grid->Cells(0, 0), std::string("o")); // the previous spool stays
    // Only the third row's reason matches: "intestazione" contains "testa", not "testo". In the
    // other rows the list was already emptied when the header failed.
    if (reason.contains("testo"))
        QCOMPARE(HeaderRows(), QStringList{"A|1"}); // the header was read before the text failed
    else
        QCOMPARE(HeaderRows(), QStringList{"|"});
}

// A header of more than 16 MiB is refused after reading no more than that,
// however much the file holds: a ".spool" whose header block claims 10^9
// bytes that are there, a ".txt" whose first line runs on for 3 GB.
void TestReaders::headerPastTheBoundIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("detail");
    // The file is longer than the 8 + 1,000,000,000 bytes claimed, so the refusal can come only
    // from the limit and not from a length that exceeds the file.
    QTest::newRow("container claiming 10^9 header bytes")
        << "big.spool" << QByteArray("LEAD") + Le32(1000000000) << qint64(1000000100)
        << ": il campo lunghezza dell'intestazione (offset 4) vale 1.000.000.000 byte";
    // The run of "A" goes 4096 bytes past the limit, so the limit is reached before the zeros of
    // the hole could end the text. The product starts from a qint64 because 3 GiB does not fit in
    // an int.
    QTest::newRow("text file whose first line is 3 GB")
        << "big.txt" << QByteArray(int(kHeaderLimit) + 4096, 'A') << qint64(3) * 1024 * 1024 * 1024
        << " (la prima riga non termina entro il limite)";
}

void TestReaders::headerPastTheBoundIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, head);
    QFETCH(qint64, size);
    QFETCH(QString, detail);
    LoadPrevious();
    const QString path = m_dir.filePath(name);
    WriteSparse(path, head, size);
    head.clear();
    const int filesBefore = OpenFileCount();
    // Read after the earlier load and the writing of the file, so that their memory is part of the
    // baseline. The growth allowed below is 200 * 1024 KiB, that is 200 MiB, far less than either
    // file.
    const long peakBefore = PeakMemory();
    try {
        if (name.endsWith(".spool"))
            LoadSpoolFile(path);
        else
            LoadTextFile(path);
        QFAIL("accepted");
    } catch (const EError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Il file \"" + name + "\" non è uno spool valido: " +
                                                  QString::fromStdString(HeaderLimitReason()) + detail);
    }
    QVERIFY(QString::fromStdString(HeaderLimitReason()).contains("16 MiB"));
    // At most the bound read, not the file.
    QVERIFY2(PeakMemory() - peakBefore < 200 * 1024, qPrintable(QString::number(PeakMemory() - peakBefore)));
    QCOMPARE(OpenFileCount(), filesBefore);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(m_grid->Cells(0, 0), std::string("o"));
    QFile::remove(path);
}

void TestReaders::missingFiles()
{
    LoadPrevious();
    const QString txt = m_dir.filePath("gone.txt");
    try {
        LoadTextFile(txt);
        QFAIL("no error");
    } catch (const EFOpenError& e) {
        // A failed open names the full path, unlike a refused spool, which is named by its file
        // name alone.
        QCOMPARE(QString::fromUtf8(e.what()), "Cannot open file \"" + txt + "\". No such file or directory");
    }
    QCOMPARE(HeaderRows(), QStringList{"OLD|1"}); // a text spool touches nothing before it has read the file

    const QString spool = m_dir.filePath("gone.spool");
    try {
        LoadSpoolFile(spool);
        QFAIL("no error");
    } catch (const EFOpenError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Cannot open file \"" + spool + "\". No such file or directory");
    }
    QCOMPARE(HeaderRows(), QStringList{"|"}); // emptied before the open
    QCOMPARE(m_grid->Cells(0, 0), std::string("o"));
}

void TestReaders::spoolHeldByAnotherIsNotOpened()
{
    LoadPrevious();
    const QString path = m_dir.filePath("held.spool");
    WriteBytes(path, Container("A=1", "x"));
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    // A flock belongs to the open file and not to the process, so this descriptor conflicts with
    // the reader's own as another program's would. Even a shared lock is enough to make the load
    // fail.
    QCOMPARE(::flock(fd, LOCK_SH), 0); // another program reading it
    // A cursor that the reader does not use serves as a marker: if the load had set or removed an
    // override cursor, the shape checked below would differ.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    QVERIFY_THROWS_EXCEPTION(EFOpenError, LoadSpoolFile(path));
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor); // untouched: the open came first
    QGuiApplication::restoreOverrideCursor();
    ::close(fd);
    // Closing the descriptor released the lock, so the same file now loads.
    LoadSpoolFile(path);
    QCOMPARE(m_grid->Cells(0, 0), std::string("x"));
}

void TestReaders::waitCursorOnlyForSpoolAndOnlyWhileReading()
{
    QList<int> shapes;
    // The handler runs inside each load, when the grid starts to build its page, and records the
    // cursor at that moment; -1 stands for no override cursor.
    m_grid->SetOnProgressStart([&](TSpoolGrid*, int) {
        shapes << (QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : -1);
    });
    const QString spool = m_dir.filePath("c.spool");
    WriteBytes(spool, Container("A=1", "x"));
    const QString txt = m_dir.filePath("c.txt");
    WriteBytes(txt, "A=1\r\nx");
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    LoadSpoolFile(spool);
    // The spool load clears every override cursor, the cross included. The -1 expected for the
    // text load below depends on this.
    QVERIFY(!QGuiApplication::overrideCursor()); // the default cursor, not the one before
    LoadTextFile(txt);
    // One entry for each load, in order: the wait cursor for the spool, none for the text file.
    QCOMPARE(shapes, (QList<int>{Qt::WaitCursor, -1}));
}

QTEST_MAIN(TestReaders)
#include "tst_readers.moc"
