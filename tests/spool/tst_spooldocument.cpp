// The spool document alone, with no widget: its index against a byte-by-byte
// reference, pages read from the file, a file that changes under it, the
// end of the text at its first NUL, and the worker thread.

#include "bytesource.h"
#include "errors.h"
#include "lockedfile.h"
#include "pagecursor.h"
#include "spooldocument.h"
#include "spoolpage.h"
#include "spoolreaders.h"
#include "documentpages.h"
#include "textspoolfiles.h"
#include "../referencepages.h"
#include "../testbytes.h"

#include <QtTest>

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The pages of a text by the default rule, from the reference lines.
TReferencePages ReferencePages(std::string_view text) { return ReferencePagesByRule(text, TPageBreak::End); }

// A text of random lines: short and long lines, every kind of line end, form
// feeds at the end of lines and inside them, a line far longer than a block.
std::string RandomText(unsigned seed, std::size_t size)
{
    std::mt19937 random(seed);
    const char* ends[] = {"\r\n", "\n", "\r", "\n\r"};
    std::string text;
    while (text.size() < size) {
        const unsigned kind = random() % 100;
        std::size_t len = kind < 5 ? 0 : kind < 90 ? random() % 140 : kind < 99 ? random() % 5000 : 300000;
        for (std::size_t i = 0; i < len; ++i)
            text.push_back(static_cast<char>(' ' + random() % 90));
        if (len && random() % 7 == 0)
            text[text.size() - 1 - random() % len] = '\f';
        if (random() % 9 == 0)
            text.push_back('\f');
        text += ends[random() % 4];
    }
    return text;
}

// A source that counts how far it was read.
class TCountingSource : public TByteSource {
public:
    explicit TCountingSource(std::string bytes) : m_bytes(std::move(bytes)) {}
    const std::string& Path() const override { return m_path; }
    std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) const override
    {
        farthest = std::max<std::uint64_t>(farthest, offset + count);
        return m_inner.ReadAt(offset, into, count);
    }
    void CheckUnchanged() const override {}
    mutable std::atomic<std::uint64_t> farthest{0};

private:
    std::string m_bytes;
    TMemoryByteSource m_inner{m_bytes};
    std::string m_path;
};

// A file's source that has another thread change the file the first time
// it is read at `at` or beyond: the file changes during the scan.
class TChangingSource : public TByteSource {
public:
    TChangingSource(std::unique_ptr<TByteSource> file, std::uint64_t at, std::function<void()> change)
        : m_file(std::move(file)), m_at(at), m_change(std::move(change))
    {
    }
    const std::string& Path() const override { return m_file->Path(); }
    std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) const override
    {
        if (offset >= m_at && !m_changed.exchange(true))
            std::thread(m_change).join();
        return m_file->ReadAt(offset, into, count);
    }
    void CheckUnchanged() const override { m_file->CheckUnchanged(); }
    TFileState StateAt(const std::string& path) const override { return m_file->StateAt(path); }

private:
    std::unique_ptr<TByteSource> m_file;
    std::uint64_t m_at;
    std::function<void()> m_change;
    mutable std::atomic<bool> m_changed{false};
};

// Writes `bytes` over the file's bytes at `offset`, then puts its
// modification time back: only the change time tells.
void RewriteKeepingTime(const std::string& path, std::uint64_t offset, std::string_view bytes)
{
    // On a coarse clock the change time could otherwise fall in the tick of
    // the file's writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int fd = ::open(path.c_str(), O_WRONLY);
    struct stat before {};
    ::fstat(fd, &before);
    const bool written = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                         static_cast<ssize_t>(bytes.size());
    const timespec times[2] = {before.st_atim, before.st_mtim};
    const bool timed = ::futimens(fd, times) == 0;
    ::close(fd);
    if (!written || !timed)
        qFatal("could not rewrite %s", path.c_str());
}

// The memory the process holds now, in KiB.
long ResidentMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return 0;
}

} // namespace

class TestSpoolDocument : public QObject {
    Q_OBJECT

private slots:
    void pagesMatchTheRules_data();
    void pagesMatchTheRules();
    void workerIndexMatchesAndCounts();
    void rowsFromAnyColumnOfALongLine();
    void textEndsAtItsFirstNul();
    void fileThatChanges_data();
    void fileThatChanges();
    void renamedOverStillShowsWhatWasRead();
    void sameLengthRewriteWithTimePutBack();
    void scanThatMeetsAChangeStopsThere_data();
    void scanThatMeetsAChangeStopsThere();
    void cancelledWorkerLeavesNothingRunning();
    void smallSpoolsCostWhatTheyHold();
    void pageOneNeedsOnlyItsOwnBytes();
    void waitingWithNoWorkerScansHere();

private:
    std::shared_ptr<TSpoolDocument> Open(const std::string& text) { return m_files.Open(text); }
    TTextSpoolFiles m_files;
};

void TestSpoolDocument::pagesMatchTheRules_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one line, no end") << QByteArray("abc");
    QTest::newRow("form feed alone ends a page") << QByteArray("a\r\n\f\r\nb\r\n");
    QTest::newRow("form feed inside a line") << QByteArray("x\fy\r\nz\f");
    QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb\f\n\r\n");
    QTest::newRow("lone CRs") << QByteArray("a\rb\f\rc\r");
    QTest::newRow("empty lines only") << QByteArray("\r\n\r\n\n");
    QTest::newRow("last page ends with a form feed") << QByteArray("a\fb\f\r\n");
    QTest::newRow("random, pieces and records") << QByteArray::fromStdString(RandomText(1, 3 << 20));
    QTest::newRow("CR LF across a piece") << QByteArray(TSpoolDocument::kPiece - 1, 'a') + "\r\nnext\f\r\nlast";
    // Line ends are looked for 64 bytes at a time from the start of a piece.
    QTest::newRow("CR LF across 64 bytes") << QByteArray(63, 'a') + "\r\nb\f\r\n" + QByteArray(61, 'c') + "\f\r\nd";
    QTest::newRow("NUL after a CR, in the last bytes")
        << QByteArray(64, 'a') + "\f\r" + QByteArray(1, '\0') + "never\r\n";
}

void TestSpoolDocument::pagesMatchTheRules()
{
    QFETCH(QByteArray, text);
    const std::string bytes = text.toStdString();
    auto document = Open(bytes);
    document->IndexNow();
    const TReferencePages expected = ReferencePages(bytes);
    QCOMPARE(DocumentPages(*document), expected);
    std::uint64_t lines = 0;
    for (const auto& p : expected)
        lines += p.size();
    QCOMPARE(document->PageCount(), expected.size());
    QCOMPARE(document->LineCount(), lines);
}

void TestSpoolDocument::workerIndexMatchesAndCounts()
{
    const std::string text = RandomText(7, 6 << 20);
    auto document = Open(text);
    std::atomic<int> calls{0};
    document->StartIndexing([&calls] { ++calls; });
    // Pages asked for while the worker runs are waited for.
    const TReferencePages expected = ReferencePages(text);
    const std::optional<TPageRecord> last = document->PageNow(expected.size());
    QVERIFY(last);
    QCOMPARE(last->number, expected.size());
    QVERIFY(!document->PageNow(expected.size() + 1));
    document->WaitForIndex();
    QVERIFY(calls >= 1);
    QVERIFY(document->Progress().complete);
    QCOMPARE(DocumentPages(*document), expected);
}

void TestSpoolDocument::rowsFromAnyColumnOfALongLine()
{
    std::string line;
    for (int i = 0; i < 700000; ++i)
        line.push_back(static_cast<char>('a' + i % 26));
    auto document = Open("short\r\n" + line + "\f\r\nafter\r\n");
    const std::optional<TPageRecord> found = document->PageNow(1);
    QVERIFY(found);
    const TPageRecord& record = *found;
    QCOMPARE(record.longest, std::uint64_t{700001});
    auto page = document->OpenPage(record);
    QCOMPARE(page->Row(0, 0, 100), std::string_view("short"));
    for (std::uint64_t col : {0ull, 255000ull, 262139ull, 699990ull}) {
        const std::string_view got = page->Row(1, col, 20);
        QCOMPARE(got, std::string_view(line).substr(col, 20));
    }
    QCOMPARE(page->Row(1, 700000, 5), std::string_view()); // the final form feed is not shown
    QVERIFY(document->HasTextAt(record.endOffset));
}

void TestSpoolDocument::textEndsAtItsFirstNul()
{
    // 64 MB after the NUL: none of it is read.
    std::string bytes = "first\r\nsec";
    bytes.push_back('\0');
    bytes += "ond\r\nthird";
    bytes.resize(64 << 20, 'x');
    auto source = std::make_unique<TCountingSource>(bytes);
    auto* counter = source.get();
    TSpoolDocument document(std::move(source), TStringList(), 0, bytes.size());
    document.StartIndexing();
    document.WaitForIndex();
    QCOMPARE(document.LineCount(), std::uint64_t{2});
    QCOMPARE(document.Line(1), std::string("sec"));
    QVERIFY2(counter->farthest <= TSpoolDocument::kPiece, std::to_string(counter->farthest.load()).c_str());
}

void TestSpoolDocument::fileThatChanges_data()
{
    QTest::addColumn<int>("newSize"); // -1: rewritten in place, same size
    QTest::newRow("shrinks") << 100;
    QTest::newRow("grows") << 200000;
    QTest::newRow("rewritten in place") << -1;
}

void TestSpoolDocument::fileThatChanges()
{
    QFETCH(int, newSize);
    std::string text;
    for (int page = 0; page < 200; ++page)
        text += "line of page " + std::to_string(page) + "\r\nmore\f\r\n";
    const QString path = m_files.Path(QStringLiteral("changing.txt"));
    WriteBytes(path, QByteArray("H=1\r\n") + QByteArray::fromStdString(text));
    auto document = ReadTextFile(path.toStdString());
    document->IndexNow();
    const std::optional<TPageRecord> found = document->PageNow(150);
    QVERIFY(found);
    const TPageRecord& record = *found;

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    if (newSize >= 0) {
        QVERIFY(file.resize(newSize));
    } else {
        file.seek(static_cast<qint64>(record.offset));
        file.write("\n\n\n\n");
    }
    file.close();
    // The modification time may not have moved on a coarse clock: the
    // structure of the page gives the change away all the same.
    QVERIFY_THROWS_EXCEPTION(ESpoolChanged, document->OpenPage(record)->Row(0, 0, 10));
    try {
        document->OpenPage(record)->Row(0, 0, 10);
    } catch (const ESpoolChanged& e) {
        QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("è cambiato da quando è stato aperto")));
        QVERIFY(QString::fromUtf8(e.what()).contains(path));
    }
}

void TestSpoolDocument::renamedOverStillShowsWhatWasRead()
{
    const QString path = m_files.Path(QStringLiteral("renamed.txt"));
    WriteBytes(path, "H=1\r\nold a\fold b\f\r\nold c\r\n");
    auto document = ReadTextFile(path.toStdString());
    const QString other = m_files.Path(QStringLiteral("other.txt"));
    WriteBytes(other, "H=2\r\nnew\r\n");
    QVERIFY(::rename(other.toLocal8Bit().constData(), path.toLocal8Bit().constData()) == 0);
    document->IndexNow();
    const std::optional<TPageRecord> record = document->PageNow(2);
    QVERIFY(record);
    QCOMPARE(document->OpenPage(*record)->Row(0, 0, 10), std::string_view("old c"));
}

void TestSpoolDocument::sameLengthRewriteWithTimePutBack()
{
    // "2024" becomes "1999" on page 2 by another thread, same length, and the
    // modification time is put back: the page is not shown as read.
    const QString path = m_files.Path(QStringLiteral("rewritten.txt"));
    const QByteArray bytes = "H=1\r\nanno 2024\f\r\nanno 2024\f\r\nanno 2024\r\n";
    WriteBytes(path, bytes);
    auto document = ReadTextFile(path.toStdString());
    document->IndexNow();
    const std::optional<TPageRecord> second = document->PageNow(2);
    QVERIFY(second);
    QCOMPARE(document->FileState(), TFileState::Unchanged);
    std::thread([&] { RewriteKeepingTime(path.toStdString(), bytes.indexOf("2024", 12), "1999"); }).join();
    QCOMPARE(document->FileState(), TFileState::Changed);
    QVERIFY_THROWS_EXCEPTION(ESpoolChanged, document->Source().CheckUnchanged());
    QVERIFY_THROWS_EXCEPTION(ESpoolChanged, document->OpenPage(*second)->Row(0, 0, 10));
}

void TestSpoolDocument::scanThatMeetsAChangeStopsThere_data()
{
    QTest::addColumn<bool>("truncated"); // or rewritten in place, the modification time put back
    QTest::newRow("truncated to a fifth") << true;
    QTest::newRow("rewritten in place, same size and time") << false;
}

void TestSpoolDocument::scanThatMeetsAChangeStopsThere()
{
    // The file changes while the worker indexes it: the scan stops at the
    // piece where it sees the change and says so at once; neither its page
    // count nor its byte counts are given as the spool's.
    QFETCH(bool, truncated);
    const std::string text = RandomText(5, 8 << 20);
    const QString path = m_files.Path(QStringLiteral("scanned%1.txt").arg(truncated));
    WriteBytes(path, QByteArray("H=1\r\n") + QByteArray::fromStdString(text));
    const std::string local = path.toStdString();
    auto change = [local, truncated, size = text.size()] {
        if (truncated) {
            if (::truncate(local.c_str(), static_cast<off_t>(size / 5)) != 0)
                qFatal("truncate");
        } else {
            RewriteKeepingTime(local, 5 * 1024 * 1024, "xy");
        }
    };
    auto source = std::make_unique<TChangingSource>(
        std::make_unique<TFileByteSource>(std::make_unique<TLockedFile>(local, TShare::Readers)), 2 << 20, change);
    auto document = std::make_shared<TSpoolDocument>(std::move(source), TStringList(), 5, 5 + text.size());
    document->ScanFirstPage();

    TPageCursor cursor;
    QSignalSpy changed(&cursor, &TPageCursor::FileChanged);
    cursor.Open(document);
    cursor.Shown(1, false, true);
    QTRY_COMPARE(changed.count(), 1);
    const TSpoolDocument::TProgress progress = document->Progress();
    QVERIFY(progress.changed);
    QVERIFY2(progress.bytesScanned < (3u << 20), std::to_string(progress.bytesScanned).c_str());
    QVERIFY(!document->Inventory().complete);
    QCOMPARE(cursor.KnownPageCount(), 0);
    QCOMPARE(cursor.Label(), QStringLiteral("Pagina 1 di ? (il file è cambiato)"));
    QCOMPARE(document->FileState(), TFileState::Changed);
}

void TestSpoolDocument::smallSpoolsCostWhatTheyHold()
{
    // A spool of a few hundred bytes, read, indexed and counted, holds no
    // buffer or count table made for a large one.
    std::string text;
    for (int page = 0; page < 5; ++page)
        text += "riga della pagina " + std::to_string(page) + " \xE8\f\r\n";
    std::vector<std::shared_ptr<TSpoolDocument>> documents;
    documents.push_back(Open(text)); // what the first one sets up once
    documents.back()->IndexNow();
    const long before = ResidentMemory();
    for (int i = 0; i < 200; ++i) {
        documents.push_back(Open(text));
        documents.back()->IndexNow();
        QCOMPARE(documents.back()->Inventory().count[0xE8], std::uint64_t{5});
    }
    const long perDocument = (ResidentMemory() - before) / 200;
    QVERIFY2(perDocument < 64, qPrintable(QStringLiteral("%1 KiB per document").arg(perDocument)));
}

void TestSpoolDocument::cancelledWorkerLeavesNothingRunning()
{
    const std::string text = RandomText(3, 8 << 20);
    for (int i = 0; i < 5; ++i) {
        auto document = Open(text);
        std::atomic<int> calls{0};
        document->StartIndexing([&calls] { ++calls; });
        document.reset(); // joins the worker: no call may come after this
        const int after = calls;
        QTest::qWait(20);
        QCOMPARE(calls.load(), after);
    }
}

void TestSpoolDocument::pageOneNeedsOnlyItsOwnBytes()
{
    std::string bytes = "page one\f\r\nrest\r\n";
    bytes.resize(32 << 20, 'y');
    auto source = std::make_unique<TCountingSource>(bytes);
    auto* counter = source.get();
    TSpoolDocument document(std::move(source), TStringList(), 0, bytes.size());
    document.ScanFirstPage();
    const TSpoolDocument::TPageLookup first = document.FindPage(1);
    QCOMPARE(first.outcome, TSpoolDocument::TLookup::Found);
    const TPageRecord& record = first.page;
    QCOMPARE(record.lineCount, std::uint64_t{1});
    QVERIFY(document.HasTextAt(record.endOffset));
    QVERIFY(counter->farthest <= TSpoolDocument::kPiece);
    QCOMPARE(document.FindPage(3).outcome, TSpoolDocument::TLookup::NotYet);
}

void TestSpoolDocument::waitingWithNoWorkerScansHere()
{
    // A host that never starts the worker (a benchmark, a tool) and waits
    // for a page far ahead: each wait scans a piece, and the page comes.
    const std::string text = RandomText(11, 3 << 20);
    auto document = Open(text);
    const TReferencePages expected = ReferencePages(text);
    int waits = 0;
    TSpoolDocument::TPageLookup found = document->FindPage(expected.size());
    while (found.outcome == TSpoolDocument::TLookup::NotYet) {
        QVERIFY(++waits <= static_cast<int>(text.size() / TSpoolDocument::kPiece) + 2);
        document->WaitForScan(std::chrono::milliseconds(1000));
        found = document->FindPage(expected.size());
    }
    QVERIFY(waits > 0);
    const TPageRecord& page = found.page;
    QCOMPARE(page.number, expected.size());
    auto opened = document->OpenPage(page);
    QCOMPARE(opened->RowText(0), expected.back().front().line);
}

QTEST_GUILESS_MAIN(TestSpoolDocument)
#include "tst_spooldocument.moc"
