// The page index alone, over bytes held in memory: every page looked up by
// each key (its number, a line, a byte offset) against the pages by the
// rules, whether the scan runs here or on the worker; what a lookup says
// while the scan is under way; an index given complete, never scanned.

#include "bytesource.h"
#include "errors.h"
#include "pageindexer.h"
#include "../referencelines.h"

#include <QtTest>

#include <atomic>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using TKey = TPageIndexer::TKey;
using TLookup = TPageIndexer::TLookup;

// A page as the rules make it, with its place in the text.
struct TRefPage {
    std::uint64_t offset = 0;
    std::uint64_t endOffset = 0;
    std::uint64_t linesBefore = 0;
    std::uint64_t lineCount = 0;
    bool endsWithFormFeed = false;
};

// The pages of `text` from the reference lines: a page ends at a line whose
// last byte is a form feed, and just before the next line starts.
std::vector<TRefPage> ReferencePages(std::string_view text)
{
    const std::vector<std::string_view> lines = ReferenceLineViews(text);
    const std::uint64_t textEnd = std::min(text.find('\0'), text.size());
    auto startOf = [&](std::size_t i) { return static_cast<std::uint64_t>(lines[i].data() - text.data()); };
    std::vector<TRefPage> pages;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (pages.empty() || pages.back().endOffset != 0)
            pages.push_back({startOf(i), 0, i, 0, false});
        TRefPage& page = pages.back();
        ++page.lineCount;
        page.endsWithFormFeed = !lines[i].empty() && lines[i].back() == '\f';
        if (page.endsWithFormFeed || i + 1 == lines.size())
            page.endOffset = i + 1 < lines.size() ? startOf(i + 1) : textEnd;
    }
    return pages;
}

// Short pages by the hundred, so that most pages are found by scanning on
// from a record; every kind of line end; a page longer than two pieces.
std::string ManyPages(unsigned seed)
{
    std::mt19937 random(seed);
    const char* ends[] = {"\r\n", "\n", "\r", "\n\r"};
    std::string text;
    for (int page = 0; page < 600; ++page) {
        const unsigned lines = page == 300 ? 30000 : 1 + random() % 6;
        for (unsigned l = 0; l < lines; ++l) {
            text.append(random() % 40, static_cast<char>('a' + page % 26));
            if (l + 1 == lines)
                text.push_back('\f');
            text += ends[random() % 4];
        }
    }
    return text;
}

void Compare(const std::optional<TPageRecord>& got, const TRefPage& expected, std::uint64_t number)
{
    QVERIFY(got);
    QCOMPARE(got->number, number);
    QCOMPARE(got->offset, expected.offset);
    QCOMPARE(got->endOffset, expected.endOffset);
    QCOMPARE(got->linesBefore, expected.linesBefore);
    QCOMPARE(got->lineCount, expected.lineCount);
    QCOMPARE(got->endsWithFormFeed, expected.endsWithFormFeed);
}

// A source that must never be read.
class TUnreadSource : public TByteSource {
public:
    const std::string& Path() const override { return m_path; }
    std::size_t ReadAt(std::uint64_t, void*, std::size_t) const override { throw EError("read"); }
    void CheckUnchanged() const override { throw EError("checked"); }

private:
    std::string m_path;
};

} // namespace

class TestPageIndexer : public QObject {
    Q_OBJECT

private slots:
    void everyPageByEveryKey_data();
    void everyPageByEveryKey();
    void lookupsWhileTheScanIsUnderWay();
    void noWaitWithoutAWorker();
    void completeIndexIsNeverScanned();

private:
    std::atomic<bool> m_noCancel{false};
};

void TestPageIndexer::everyPageByEveryKey_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("onWorker");
    for (const bool onWorker : {false, true}) {
        const char* where = onWorker ? ", on the worker" : ", scanned here";
        QTest::newRow(QByteArray("many short pages").append(where).constData())
            << QByteArray::fromStdString(ManyPages(1)) << onWorker;
        QTest::newRow(QByteArray("ends at a NUL").append(where).constData())
            << QByteArray::fromStdString(std::string("a\fb\r\n\f\r\nc") + '\0' + "d\f\r\n") << onWorker;
        QTest::newRow(QByteArray("empty lines, no form feed").append(where).constData())
            << QByteArray("\r\n\n\r\r\n") << onWorker;
    }
}

void TestPageIndexer::everyPageByEveryKey()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, onWorker);
    const std::string bytes = text.toStdString();
    const TMemoryByteSource source(bytes);
    TPageIndexer indexer(source, 0, bytes.size());
    const std::vector<TRefPage> expected = ReferencePages(bytes);
    if (onWorker)
        indexer.Start({});
    const TPageIndexer& index = indexer; // every lookup is const, and scans when it must

    // By number and by line first: with no worker, they scan here.
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const TRefPage& page = expected[k];
        Compare(index.PageNow(k + 1), page, k + 1);
        Compare(index.PageOfLine(page.linesBefore), page, k + 1);
        Compare(index.PageOfLine(page.linesBefore + page.lineCount - 1), page, k + 1);
    }
    QVERIFY(!index.PageNow(expected.size() + 1));
    const std::uint64_t lines = expected.empty() ? 0 : expected.back().linesBefore + expected.back().lineCount;
    QVERIFY(!index.PageOfLine(lines));
    QVERIFY(index.Progress().complete);

    for (std::size_t k = 0; k < expected.size(); ++k) {
        const TRefPage& page = expected[k];
        Compare(index.PageHolding(TKey::Number, k + 1, m_noCancel), page, k + 1);
        Compare(index.PageHolding(TKey::Line, page.linesBefore + page.lineCount - 1, m_noCancel), page, k + 1);
        Compare(index.PageHolding(TKey::Offset, page.offset, m_noCancel), page, k + 1);
        Compare(index.PageHolding(TKey::Offset, page.endOffset - 1, m_noCancel), page, k + 1);
    }
    QVERIFY(!index.PageHolding(TKey::Number, 0, m_noCancel));
    QVERIFY(!index.PageHolding(TKey::Number, expected.size() + 1, m_noCancel));
    QVERIFY(!index.PageHolding(TKey::Line, lines, m_noCancel));
    QVERIFY(!index.PageHolding(TKey::Offset, index.Progress().textEnd, m_noCancel));
    const TPageIndexer::TPageLookup beyond = index.FindPage(expected.size() + 1);
    QCOMPARE(beyond.outcome, TLookup::Beyond);
    QCOMPARE(beyond.linesBefore, lines);
}

void TestPageIndexer::lookupsWhileTheScanIsUnderWay()
{
    // Page 1 of two lines, then a page of three pieces, then a short one.
    std::string bytes = "a\r\nb\f\r\n";
    while (bytes.size() < 3 * TPageIndexer::kPiece)
        bytes += "xxxxxxx\r\n";
    bytes += "end\f\r\nlast\r\n";
    const TMemoryByteSource source(bytes);
    TPageIndexer index(source, 0, bytes.size());
    index.ScanFirstPage();

    const TPageIndexer::TPageLookup first = index.FindPage(1);
    QCOMPARE(first.outcome, TLookup::Found);
    QCOMPARE(first.page.lineCount, std::uint64_t{2});
    QCOMPARE(first.linesBefore, std::uint64_t{0});
    // The page being scanned: the lines before it are known.
    const TPageIndexer::TPageLookup second = index.FindPage(2);
    QCOMPARE(second.outcome, TLookup::NotYet);
    QCOMPARE(second.linesBefore, std::uint64_t{2});
    // A page further on: at least the lines scanned so far lie before it.
    const TPageIndexer::TPageLookup third = index.FindPage(3);
    QCOMPARE(third.outcome, TLookup::NotYet);
    QCOMPARE(third.linesBefore, index.Progress().lines);
    QVERIFY(third.linesBefore > 2);
    QVERIFY(!index.Progress().complete);
    QVERIFY(!index.Inventory().complete);

    index.IndexNow();
    QCOMPARE(index.FindPage(3).outcome, TLookup::Found);
    QCOMPARE(index.FindPage(3).page.lineCount, std::uint64_t{1});
    QCOMPARE(index.FindPage(4).outcome, TLookup::Beyond);
    QVERIFY(index.Inventory().complete);
}

void TestPageIndexer::noWaitWithoutAWorker()
{
    // A lookup that may run on any thread waits only for a worker: with
    // none, or once cancelled, it says the page is not there yet.
    std::string bytes = "one\f\r\n";
    bytes.append(2 * TPageIndexer::kPiece, 'z');
    const TMemoryByteSource source(bytes);
    TPageIndexer index(source, 0, bytes.size());
    index.ScanFirstPage();
    QVERIFY(index.PageHolding(TKey::Number, 1, m_noCancel));
    QVERIFY(!index.PageHolding(TKey::Number, 2, m_noCancel));
    QVERIFY(!index.PageHolding(TKey::Offset, bytes.size() - 1, m_noCancel));

    std::atomic<bool> cancel{true};
    index.Start({});
    const std::optional<TPageRecord> page = index.PageHolding(TKey::Line, 1, cancel);
    // Either the worker got there first, or the wait was cancelled.
    QVERIFY(!page || page->number == 2);
    index.Cancel();
    QVERIFY(!index.Indexing());
}

void TestPageIndexer::completeIndexIsNeverScanned()
{
    const TUnreadSource source;
    TPageIndexer::TComplete complete;
    complete.pages.push_back({.number = 1, .offset = 0, .endOffset = 2, .linesBefore = 0, .lineCount = 2,
                              .longest = 1, .endsWithFormFeed = true, .marks = {{0, 0}}});
    complete.pages.push_back({.number = 2, .offset = 2, .endOffset = 3, .linesBefore = 2, .lineCount = 1,
                              .longest = 1, .endsWithFormFeed = false, .marks = {{0, 2}}});
    complete.lines = 3;
    complete.textEnd = 3;
    complete.inventory.count['x'] = 7;
    complete.inventory.firstPage['x'] = 2;

    TPageIndexer index(source, complete);
    int reported = 0;
    index.Start([&reported] { ++reported; });
    QCOMPARE(reported, 1); // at once, on this thread
    QVERIFY(!index.Indexing());
    index.WaitForIndex();
    index.WaitForScan(std::chrono::milliseconds(1));
    QCOMPARE(index.Progress().pages, std::uint64_t{2});
    QCOMPARE(index.Progress().lines, std::uint64_t{3});
    QCOMPARE(index.PageNow(2)->linesBefore, std::uint64_t{2});
    QCOMPARE(index.PageOfLine(1)->number, std::uint64_t{1});
    QCOMPARE(index.PageHolding(TKey::Offset, 2, m_noCancel)->number, std::uint64_t{2});
    QVERIFY(!index.PageOfLine(3));
    QCOMPARE(index.FindPage(3).outcome, TLookup::Beyond);
    const TByteInventory inventory = index.Inventory();
    QVERIFY(inventory.complete);
    QCOMPARE(inventory.count['x'], std::uint64_t{7});
    QCOMPARE(inventory.firstPage['x'], std::uint64_t{2});
}

QTEST_GUILESS_MAIN(TestPageIndexer)
#include "tst_pageindexer.moc"
