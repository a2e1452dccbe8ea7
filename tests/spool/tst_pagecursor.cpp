// The page cursor alone, with no widget: requests carried out at once when
// the index knows the page, waiting (without holding up the thread) when it
// does not, the arrows' rules, the label, and late reports of the index.
// The index's worker reads through a gate the test opens, so that what the
// index knows at each step is certain.

#include "bytesource.h"
#include "pagecursor.h"
#include "pagelookup.h"
#include "spooldocument.h"
#include "stringlist.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Holds the worker's reads from a place on until the test opens it.
class TGate {
public:
    void Open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }
    void WaitIfShut()
    {
        std::unique_lock lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

class TGatedSource : public TByteSource {
public:
    TGatedSource(std::string bytes, std::uint64_t gate, std::shared_ptr<TGate> shut)
        : m_bytes(std::move(bytes)), m_gate(gate), m_shut(std::move(shut))
    {
    }
    const std::string& Path() const override { return m_path; }
    std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) const override
    {
        if (offset >= m_bytes.size())
            return 0;
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_bytes.size() - offset));
        // The worker reads whole pieces from the gate on; a look at the byte
        // after a page, or a search forward from a record, goes through.
        if (offset >= m_gate && count > 1)
            m_shut->WaitIfShut();
        std::memcpy(into, m_bytes.data() + offset, count);
        return count;
    }
    void CheckUnchanged() const override {}

private:
    std::string m_bytes;
    std::uint64_t m_gate;
    std::shared_ptr<TGate> m_shut;
    std::string m_path;
};

// `pages` pages of two lines each: "P<n>" and a line that ends the page
// (but the last).
std::string PagedText(int pages)
{
    std::string text;
    for (int n = 1; n <= pages; ++n)
        text += "P" + std::to_string(n) + "\r\n" + std::string(20, 'x') + (n < pages ? "\f\r\n" : "\r\n");
    return text;
}

// A document of 40000 pages whose first piece is read at once and whose
// worker stops at the gate, past that piece, until the test opens it. The gate opens before
// the document goes, whoever holds it.
struct TGatedSpool {
    static constexpr int kPages = 40000;
    TGatedSpool()
    {
        const std::string text = PagedText(kPages);
        document = std::make_shared<TSpoolDocument>(
            std::make_unique<TGatedSource>(text, TSpoolDocument::kPiece, gate), TStringList{"H=1"}, 0, text.size());
        document->ScanFirstPage();
    }
    ~TGatedSpool() { gate->Open(); }
    // Pages whose end the first piece holds.
    std::uint64_t PagesKnown() const { return document->Progress().pages; }

    std::shared_ptr<TGate> gate = std::make_shared<TGate>();
    std::shared_ptr<TSpoolDocument> document;
};

// The view's part, as the window plays it: shows the page asked for (page N
// of `pages`) and tells the cursor. Numbers below 1 show page 1.
void ActAsView(TPageCursor& cursor, int pages)
{
    QObject::connect(&cursor, &TPageCursor::PageReached, &cursor, [&cursor, pages](int N) {
        const bool shown = N <= pages;
        cursor.Shown(N, !shown || std::max(N, 1) == pages, shown);
    });
}

// The first page shown, as the window shows it after a load.
void ShowFirst(TPageCursor& cursor, const std::shared_ptr<TSpoolDocument>& document, int pages)
{
    cursor.Open(document);
    cursor.Shown(1, pages <= 1, pages >= 1);
}

// A cursor on page 1 of a gated spool, the test playing its view, and the
// pages it asks the view for.
struct TGatedCursor {
    TGatedCursor()
    {
        ActAsView(cursor, TGatedSpool::kPages);
        ShowFirst(cursor, spool.document, TGatedSpool::kPages);
    }

    TGatedSpool spool;
    TPageCursor cursor;
    QSignalSpy reached{&cursor, &TPageCursor::PageReached};
};

QList<int> Pages(const QSignalSpy& spy)
{
    QList<int> pages;
    for (const auto& arguments : spy)
        pages << arguments.at(0).toInt();
    return pages;
}

TStringList ListPages(int pages)
{
    TStringList lines;
    for (int n = 1; n <= pages; ++n)
        lines.Add(n < pages ? "p" + std::to_string(n) + "\f" : "p" + std::to_string(n));
    return lines;
}

} // namespace

class TestPageCursor : public QObject {
    Q_OBJECT

private slots:
    void labelText_data();
    void labelText();
    void labelFollowsThePageAndTheIndex();
    void knownPageIsAskedForAtOnce();
    void pageBeyondTheIndexWaitsThenIsReached();
    void lastPageWaitsForTheIndex();
    void pageOfALineWaitsThenIsReached();
    void newRequestReplacesTheWaitingOne();
    void newDocumentDropsTheWaitingRequest();
    void pagePastTheLastIsRefused();
    void arrowRules_data();
    void arrowRules();
    void nothingToGoFromWhileNothingIsShown();
    void lateReportsOfAGoneCursorAreDropped();
    void lookUpTellsTheLastPageBeforeTheIndexIsComplete();
};

void TestPageCursor::labelText_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");
    QTest::newRow("known") << 3 << 12 << 100 << "Pagina 3 di 12";
    QTest::newRow("thousands") << 1234 << 45000 << 100 << "Pagina 1.234 di 45.000";
    QTest::newRow("indexing") << 2 << 0 << 37 << "Pagina 2 di … (indicizzazione 37%)";
}

void TestPageCursor::labelText()
{
    QFETCH(int, page);
    QFETCH(int, pages);
    QFETCH(int, percent);
    QFETCH(QString, text);
    QCOMPARE(TPageCursor::LabelText(page, pages, percent), text);
}

void TestPageCursor::labelFollowsThePageAndTheIndex()
{
    TGatedSpool spool;
    TPageCursor cursor;
    QCOMPARE(cursor.Label(), QString());
    QSignalSpy progressed(&cursor, &TPageCursor::IndexProgressed);
    ShowFirst(cursor, spool.document, TGatedSpool::kPages);
    QVERIFY2(cursor.Label().startsWith(QStringLiteral("Pagina 1 di … (indicizzazione ")), qPrintable(cursor.Label()));
    QCOMPARE(cursor.KnownPageCount(), 0);

    spool.gate->Open();
    QTRY_COMPARE(cursor.Label(), QStringLiteral("Pagina 1 di 40.000"));
    QTRY_VERIFY(spool.document->Progress().complete && !progressed.isEmpty());
    QCOMPARE(cursor.KnownPageCount(), TGatedSpool::kPages);
}

// A page that the index knows is asked of the view in the call, then runs
// what was to follow; the same page again asks nothing and runs it at once.
void TestPageCursor::knownPageIsAskedForAtOnce()
{
    TGatedCursor fx;
    auto& [spool, cursor, reached] = fx;
    QSignalSpy changed(&cursor, &TPageCursor::PageChanged);
    const int known = static_cast<int>(spool.PagesKnown());
    QVERIFY(known > 2);

    int thens = 0;
    cursor.GoTo(known, [&] { ++thens; });
    QCOMPARE(Pages(reached), QList<int>{known});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(thens, 1);
    QCOMPARE(cursor.PageIndex(), known);
    QVERIFY(!cursor.Waiting());

    cursor.GoTo(known, [&] { ++thens; });
    QCOMPARE(reached.count(), 1);
    QCOMPARE(thens, 2);
}

// A page the index has not reached: the request returns at once and waits;
// the page is asked for once the worker has got past it.
void TestPageCursor::pageBeyondTheIndexWaitsThenIsReached()
{
    TGatedCursor fx;
    auto& [spool, cursor, reached] = fx;
    const int far = TGatedSpool::kPages - 5;
    QVERIFY(static_cast<std::uint64_t>(far) > spool.PagesKnown());

    bool framed = false;
    cursor.GoTo(far, [&] { framed = true; });
    QVERIFY(cursor.Waiting());
    QVERIFY(reached.isEmpty());
    // Reports of an index that has not got there leave it waiting.
    QTest::qWait(100);
    QVERIFY(reached.isEmpty());

    spool.gate->Open();
    QTRY_COMPARE(Pages(reached), QList<int>{far});
    QVERIFY(framed);
    QVERIFY(!cursor.Waiting());
    QTRY_COMPARE(cursor.Label(), QStringLiteral("Pagina 39.995 di 40.000"));
}

void TestPageCursor::lastPageWaitsForTheIndex()
{
    TGatedCursor fx;
    auto& [spool, cursor, reached] = fx;

    cursor.GoToLast();
    QVERIFY(cursor.Waiting());
    QVERIFY(reached.isEmpty());
    spool.gate->Open();
    QTRY_COMPARE(Pages(reached), QList<int>{TGatedSpool::kPages});
    QVERIFY(!cursor.CanGoForward());
    QCoreApplication::processEvents();
    QCOMPARE(reached.count(), 1);
    cursor.GoTo(1);
    QCOMPARE(Pages(reached), (QList<int>{TGatedSpool::kPages, 1}));
}

// The page that holds a line (two lines to a page), as a document read by
// another page rule asks for it: waited for past the index, at once within it.
void TestPageCursor::pageOfALineWaitsThenIsReached()
{
    TGatedCursor fx;
    auto& [spool, cursor, reached] = fx;
    const std::uint64_t farLine = 2 * (TGatedSpool::kPages - 10) + 1; // the second line of page kPages - 9
    bool framed = false;
    cursor.ReturnToLine(farLine, [&] { framed = true; });
    QVERIFY(cursor.Waiting());
    QTest::qWait(50);
    QVERIFY(reached.isEmpty());
    spool.gate->Open();
    QTRY_COMPARE(Pages(reached), QList<int>{TGatedSpool::kPages - 9});
    QVERIFY(framed);
    cursor.ReturnToLine(2);
    QCOMPARE(Pages(reached), (QList<int>{TGatedSpool::kPages - 9, 2}));
    // Past the last line: the last page.
    spool.document->WaitForIndex();
    cursor.ReturnToLine(10 * TGatedSpool::kPages);
    QCOMPARE(Pages(reached), (QList<int>{TGatedSpool::kPages - 9, 2, TGatedSpool::kPages}));
}

void TestPageCursor::newRequestReplacesTheWaitingOne()
{
    TGatedCursor fx;
    auto& [spool, cursor, reached] = fx;

    cursor.GoToLast();
    QVERIFY(cursor.Waiting());
    cursor.Forward();
    QCOMPARE(Pages(reached), QList<int>{2});
    QVERIFY(!cursor.Waiting());
    spool.gate->Open();
    QTRY_VERIFY(spool.document->Progress().complete);
    QTest::qWait(100);
    QCOMPARE(Pages(reached), QList<int>{2});
}

void TestPageCursor::newDocumentDropsTheWaitingRequest()
{
    TGatedCursor fx;
    auto& [spool, cursor, reached] = fx;
    QSignalSpy progressed(&cursor, &TPageCursor::IndexProgressed);
    cursor.GoToLast();

    ShowFirst(cursor, TSpoolDocument::FromLines(ListPages(3)), 3);
    QVERIFY(!cursor.Waiting());
    QTRY_COMPARE(progressed.count(), 1); // the new document's, complete at once
    spool.gate->Open();
    QTRY_VERIFY(spool.document->Progress().complete);
    QTest::qWait(100);
    // The first document's reports reach nobody.
    QVERIFY(reached.isEmpty());
    QCOMPARE(progressed.count(), 1);
    QCOMPARE(cursor.Label(), QStringLiteral("Pagina 1 di 3"));
}

void TestPageCursor::pagePastTheLastIsRefused()
{
    TPageCursor cursor;
    ActAsView(cursor, 4);
    ShowFirst(cursor, TSpoolDocument::FromLines(ListPages(4)), 4);
    QSignalSpy reached(&cursor, &TPageCursor::PageReached);
    QSignalSpy failed(&cursor, &TPageCursor::RequestFailed);
    bool then = false;
    cursor.GoTo(9, [&] { then = true; });
    QVERIFY(reached.isEmpty());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("La pagina 9 non esiste: lo spool ha 4 pagine"));
    QVERIFY(!then);
    QCOMPARE(cursor.PageIndex(), 1);
}

// Each row: what is asked, then the arrows. The view has three pages.
void TestPageCursor::arrowRules_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("forward");
    QTest::newRow("before anything is shown") << QStringList{} << false << false;
    QTest::newRow("a load shows page 1") << QStringList{"load"} << false << true;
    QTest::newRow("forward to page 2") << QStringList{"load", "forward"} << true << true;
    QTest::newRow("forward onto the last page") << QStringList{"load", "forward", "forward"} << true << false;
    QTest::newRow("back from the last page") << QStringList{"load", "forward", "forward", "back"} << true << true;
    QTest::newRow("back to page 1") << QStringList{"load", "forward", "back"} << false << true;
    QTest::newRow("go to the last page") << QStringList{"load", "last"} << true << false;
    QTest::newRow("a load that shows nothing") << QStringList{"load", "forward", "empty"} << false << false;
}

void TestPageCursor::arrowRules()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, back);
    QFETCH(bool, forward);
    TPageCursor cursor;
    ActAsView(cursor, 3);
    const auto document = TSpoolDocument::FromLines(ListPages(3));
    for (const QString& step : steps) {
        if (step == "load")
            ShowFirst(cursor, document, 3);
        else if (step == "empty")
            ShowFirst(cursor, TSpoolDocument::FromLines(TStringList()), 0);
        else if (step == "forward")
            cursor.Forward();
        else if (step == "back")
            cursor.Back();
        else if (step == "last")
            cursor.GoToLast();
    }
    QCOMPARE(cursor.CanGoBack(), back);
    QCOMPARE(cursor.CanGoForward(), forward);
}

void TestPageCursor::nothingToGoFromWhileNothingIsShown()
{
    TPageCursor cursor;
    ActAsView(cursor, 0);
    QSignalSpy reached(&cursor, &TPageCursor::PageReached);
    cursor.Forward();
    cursor.GoTo(1);
    cursor.GoToLast();
    ShowFirst(cursor, TSpoolDocument::FromLines(TStringList()), 0);
    cursor.GoTo(1);
    cursor.GoToLast();
    QVERIFY(reached.isEmpty());
    QCOMPARE(cursor.Label(), QString());
}

// The worker may report after the cursor is gone: nothing reaches it.
void TestPageCursor::lateReportsOfAGoneCursorAreDropped()
{
    TGatedSpool spool;
    {
        TPageCursor cursor;
        ShowFirst(cursor, spool.document, TGatedSpool::kPages);
        cursor.GoToLast();
    }
    spool.gate->Open();
    spool.document->WaitForIndex();
    QCoreApplication::processEvents();
    QVERIFY(spool.document->Progress().complete);
}

void TestPageCursor::lookUpTellsTheLastPageBeforeTheIndexIsComplete()
{
    TGatedSpool spool;
    const std::uint64_t known = spool.PagesKnown();
    // Known pages: a page follows each, the one being scanned included.
    for (const std::uint64_t N : {std::uint64_t{1}, known}) {
        const auto found = LookUpPage(*spool.document, N);
        QVERIFY(found && found->page);
        QCOMPARE(found->page->number, N);
        QCOMPARE(found->linesBefore, 2 * (N - 1));
        QVERIFY(!found->last);
    }
    QVERIFY(!LookUpPage(*spool.document, known + 1));

    spool.gate->Open();
    spool.document->IndexNow();
    const auto last = LookUpPage(*spool.document, TGatedSpool::kPages);
    QVERIFY(last && last->page && last->last);
    const auto beyond = LookUpPage(*spool.document, TGatedSpool::kPages + 1);
    QVERIFY(beyond && !beyond->page && beyond->last);
    QCOMPARE(beyond->linesBefore, std::uint64_t{2} * TGatedSpool::kPages);
}

QTEST_GUILESS_MAIN(TestPageCursor)
#include "tst_pagecursor.moc"
