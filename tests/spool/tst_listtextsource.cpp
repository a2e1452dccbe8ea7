// A spool text held as a list of lines: its pages (a page ends at a line
// whose last byte is a form feed), its rows and lines kept exactly as given
// whatever bytes they hold (CR, LF, a form feed inside), and a search inside
// such lines; then the same list as a document. Its byte counts are tested
// with the other counts (tst_byteinventory).

#include "bytesource.h"
#include "errors.h"
#include "listtextsource.h"
#include "pageindexer.h"
#include "searchrequest.h"
#include "spooldocument.h"
#include "spoollines.h"
#include "spoolpage.h"
#include "stringlist.h"
#include "../testbytes.h"

#include <QtTest>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Each string goes in through its own Add, so a line that holds CR or LF enters the list as one
// line; nothing here splits text.
TStringList ListOf(const std::vector<std::string>& lines)
{
    TStringList list;
    for (const std::string& line : lines)
        list.Add(line);
    return list;
}

// The conversion goes by each array's length, so no byte value cuts a line short.
std::vector<std::string> Strings(const ByteLines& lines)
{
    std::vector<std::string> out;
    for (const QByteArray& line : lines)
        out.push_back(line.toStdString());
    return out;
}

} // namespace

class TestListTextSource : public QObject {
    Q_OBJECT

private slots:
    void pagesAndRowsKeepEveryByte_data();
    void pagesAndRowsKeepEveryByte();
    void findsInsideALineThatHoldsALineEnd();
    void documentOfLines();
};

void TestListTextSource::pagesAndRowsKeepEveryByte_data()
{
    QTest::addColumn<ByteLines>("given");
    QTest::addColumn<QList<int>>("pageLines"); // lines of each page
    QTest::newRow("no lines") << ByteLines{} << QList<int>{};
    QTest::newRow("one page, no form feed") << ByteLines{"a", "", "b"} << QList<int>{3};
    // The form feed that closes the last line opens no empty page after it: two pages, not three.
    QTest::newRow("a form feed ends its page") << ByteLines{"a\f", "b", "c\f"} << QList<int>{1, 2};
    // Only the last byte counts: "x\fy" does not end page 2, the "\f" line after it does, and "z"
    // is left as page 3.
    QTest::newRow("a form feed alone, and inside a line") << ByteLines{"\f", "x\fy", "\f", "z"} << QList<int>{1, 2, 1};
    // "c\n\f" ends page 1 because its last byte is the form feed, whatever comes before it; "\n"
    // is then a page of one line.
    QTest::newRow("lines that hold line ends stay whole")
        << ByteLines{"a\r\nb", "\r", "c\n\f", "\n"} << QList<int>{3, 1};
}

void TestListTextSource::pagesAndRowsKeepEveryByte()
{
    QFETCH(ByteLines, given);
    QFETCH(QList<int>, pageLines);
    const std::vector<std::string> lines = Strings(given);
    const TListTextSource source(ListOf(lines));
    const TPageIndexer::TComplete index = source.Index();
    QCOMPARE(index.lines, std::uint64_t(lines.size()));
    // A failed QCOMPARE leaves the function, so pageLines[k] below stays in range.
    QCOMPARE(index.pages.size(), std::size_t(pageLines.size()));
    // Runs on across pages, one step per row. The next record's linesBefore must equal it, which
    // also ties RowCount to lineCount.
    std::uint64_t line = 0;
    for (std::size_t k = 0; k < index.pages.size(); ++k) {
        const TPageRecord& record = index.pages[k];
        QCOMPARE(record.number, std::uint64_t(k + 1));
        QCOMPARE(record.linesBefore, line);
        QCOMPARE(record.offset, line); // offsets count lines
        QCOMPARE(record.lineCount, std::uint64_t(pageLines[k]));
        // The end is exclusive: it is the offset at which the next page starts.
        QCOMPARE(record.endOffset, line + record.lineCount);
        const auto page = source.OpenPage(record);
        for (std::uint64_t r = 0; r < page->RowCount(); ++r, ++line) {
            const std::string& expected = lines[line];
            QCOMPARE(page->RowText(r), expected);
            // A row shows the line but the form feed that ends the page.
            const bool last = r + 1 == page->RowCount();
            // For "a\f" closing a page, RowText gives both bytes but Row shows 1; for a lone "\f"
            // it shows 0.
            const std::size_t shown = expected.size() - (last && record.endsWithFormFeed ? 1 : 0);
            QCOMPARE(page->Row(r, 0, 1000), std::string_view(expected).substr(0, shown));
            // Asking from the column just past the shown bytes gives an empty view, not the form
            // feed.
            QCOMPARE(page->Row(r, shown, 5), std::string_view());
        }
        // Here line equals endOffset, so text must follow every page but the last.
        QCOMPARE(source.HasTextAt(record.endOffset), line < lines.size());
    }
    // Catches lines that no page covers.
    QCOMPARE(line, std::uint64_t(lines.size()));
}

void TestListTextSource::findsInsideALineThatHoldsALineEnd()
{
    // Holds no bytes, so any match must come from the list; the index is handed over complete.
    const TMemoryByteSource empty{std::string()};
    const TListTextSource source(ListOf({"one\f", "x\ry cat", "cat\n\f", "dog"}));
    const TPageIndexer index(empty, source.Index());
    const std::atomic<bool> cancel{false};
    TSearchRequest request;
    request.pattern = "cat";
    request.from = {0, 0};
    std::optional<TSearchHit> hit = source.Find(index, request, cancel);
    QVERIFY(hit);
    QCOMPARE(hit->page, std::uint64_t{2});
    QCOMPARE(hit->line, std::uint64_t{1});
    QCOMPARE(hit->row, std::uint64_t{0});
    QCOMPARE(hit->col, std::uint64_t{4});
    // One column past the first hit, so that the same match is not found again.
    request.from = {1, 5};
    hit = source.Find(index, request, cancel);
    QVERIFY(hit);
    QCOMPARE(hit->line, std::uint64_t{2});
    QCOMPARE(hit->row, std::uint64_t{1});
    QCOMPARE(hit->col, std::uint64_t{0});
    request.pattern = "dog";
    request.direction = TSearchDirection::Backward;
    // "dog" starts exactly here, and a backward search takes only matches that start before this
    // point. With wrap off it cannot come round to it.
    request.from = {3, 0};
    request.wrap = false;
    QVERIFY(!source.Find(index, request, cancel));
}

void TestListTextSource::documentOfLines()
{
    const std::vector<std::string> lines{"a\r\nb", "c\f", "", "d\n"};
    const auto document = TSpoolDocument::FromLines(ListOf(lines));
    // Complete with no scan started or waited for.
    QVERIFY(document->Progress().complete);
    // "c\f" closes page 1; the empty line and "d\n" make page 2.
    QCOMPARE(document->PageCount(), std::uint64_t{2});
    QCOMPARE(document->TextStart(), std::uint64_t{0});
    for (std::size_t i = 0; i < lines.size(); ++i)
        QCOMPARE(document->Line(i), lines[i]);
    QVERIFY_THROWS_EXCEPTION(EListError, document->Line(lines.size()));
    // Offsets count lines here too: 3 is the last line, 4 the end of the text.
    QVERIFY(document->HasTextAt(3));
    QVERIFY(!document->HasTextAt(4));
    // The lines walked in order, each as given.
    std::vector<std::string> walked;
    for (const std::string& line : TSpoolLines(document))
        walked.push_back(line);
    QCOMPARE(walked, lines);
}

QTEST_GUILESS_MAIN(TestListTextSource)
#include "tst_listtextsource.moc"
