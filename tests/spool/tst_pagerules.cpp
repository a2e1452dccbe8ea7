// The page rules against a reference read line by line: the index and the
// rows of documents read from files and held in memory, the inventory
// counted by the index and by the inventory scan alone, the matches that a
// search finds, and the breaks another rule would find in a one-page text.

#include "inventoryscan.h"
#include "pagerule.h"
#include "spooldocument.h"
#include "spoolpage.h"
#include "spoolreaders.h"
#include "spoolsearch.h"
#include "stringlist.h"
#include "documentpages.h"
#include "referenceinventory.h"
#include "textspoolfiles.h"
#include "../testbytes.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

Q_DECLARE_METATYPE(TPageBreak)

namespace {

// Counts and first pages of what the rows show.
TByteInventory InventoryOf(const TReferencePages& pages)
{
    TByteInventory inventory;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (const TReferenceRow& row : pages[p]) {
            for (const char c : row.shown) {
                const auto b = static_cast<unsigned char>(c);
                if (inventory.count[b]++ == 0)
                    inventory.firstPage[b] = p + 1;
            }
        }
    }
    return inventory;
}

struct TPlace {
    std::uint64_t page = 0, row = 0, col = 0;
    bool operator==(const TPlace&) const = default;
};

std::vector<TPlace> ReferenceMatches(const TReferencePages& pages, const std::string& pattern)
{
    std::vector<TPlace> places;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (std::size_t r = 0; r < pages[p].size(); ++r) {
            const std::string& shown = pages[p][r].shown;
            for (std::size_t at = shown.find(pattern); at != std::string::npos; at = shown.find(pattern, at + 1))
                places.push_back({p + 1, r, at});
        }
    }
    return places;
}

// Every match, from the first one on, each search starting just past the last match.
std::vector<TPlace> SearchedMatches(const TSpoolDocument& document, const std::string& pattern)
{
    std::vector<TPlace> places;
    TSearchRequest request;
    request.pattern = pattern;
    request.wrap = false;
    std::atomic<bool> cancel{false};
    for (;;) {
        const TSearchResult result = SearchSpool(document, request, cancel);
        if (result.outcome != TSearchResult::TOutcome::Found)
            break;
        places.push_back({result.hit.page, result.hit.row, result.hit.col});
        request.from = {result.hit.line, result.hit.col + 1};
    }
    return places;
}

// Lines that begin with a form feed or a 1, end with one, both, hold one
// inside, or are a form feed alone, every kind of line end, and a few long
// lines that run past a piece.
std::string RuleText(unsigned seed, std::size_t size)
{
    std::mt19937 random(seed);
    const char* ends[] = {"\r\n", "\n", "\r", "\n\r"};
    std::string text;
    while (text.size() < size) {
        const unsigned kind = random() % 100;
        if (kind < 8) {
            text += '\f';
        } else {
            const unsigned lead = random() % 100;
            if (lead < 20)
                text += '\f';
            else if (lead < 30)
                text += '1';
            const std::size_t len = kind < 98 ? random() % 90 : 300000;
            for (std::size_t i = 0; i < len; ++i)
                text.push_back("ab 1\f"[random() % (i % 50 == 7 ? 5 : 3)]);
            if (random() % 6 == 0)
                text += '\f';
        }
        text += ends[random() % 4];
    }
    return text;
}

std::shared_ptr<TSpoolDocument> ListDocument(std::string_view text, TPageRule rule)
{
    TStringList lines;
    for (std::string_view line : ReferenceLineViews(text))
        lines.Add(line);
    return TSpoolDocument::FromLines(lines, rule);
}

} // namespace

class TestPageRules : public QObject {
    Q_OBJECT

private slots:
    void ruleNames();
    void pagesAsTheReference_data();
    void pagesAsTheReference();
    void largeTextsAcrossPieces_data();
    void largeTextsAcrossPieces();
    void otherRulesBreaksInAOnePageText_data();
    void otherRulesBreaksInAOnePageText();

private:
    void CheckAll(const std::string& text, TPageBreak rule, const std::vector<std::string>& patterns);
    TTextSpoolFiles m_files;
};

void TestPageRules::ruleNames()
{
    for (const TPageBreak kind : TPageRule::All()) {
        const TPageRule rule(kind);
        QCOMPARE(TPageRule::ByName(rule.Name()), std::optional<TPageRule>(rule));
        QVERIFY(!rule.Label().empty());
    }
    QVERIFY(TPageRule().IsDefault());
    QCOMPARE(TPageRule().Name(), std::string_view("end"));
    QVERIFY(!TPageRule::ByName("End"));
    QVERIFY(!TPageRule::ByName(""));
}

void TestPageRules::CheckAll(const std::string& text, TPageBreak kind, const std::vector<std::string>& patterns)
{
    const TPageRule rule(kind);
    const TReferencePages expected = ReferencePagesByRule(text, kind);
    const TByteInventory counts = InventoryOf(expected);
    std::uint64_t lines = 0;
    for (const auto& page : expected)
        lines += page.size();

    auto file = m_files.Open(text, rule);
    auto list = ListDocument(text, rule);
    for (const auto& document : {file, list}) {
        if (!document) {
            QVERIFY(expected.empty());
            continue;
        }
        QCOMPARE(document->PageRule(), rule);
        document->IndexNow();
        QCOMPARE(DocumentPages(*document), expected);
        QCOMPARE(document->PageCount(), expected.size());
        QCOMPARE(document->LineCount(), lines);
        const TByteInventory indexed = document->Inventory();
        QVERIFY2(Differences(indexed, counts).isEmpty(), qPrintable(Differences(indexed, counts)));
        for (const std::string& pattern : patterns)
            QCOMPARE(SearchedMatches(*document, pattern), ReferenceMatches(expected, pattern));
        // Lines of the whole text, as they stand.
        if (lines)
            QCOMPARE(document->Line(lines - 1), expected.back().back().line);
    }
    if (file) {
        const TByteInventory scanned = ScanInventory(*file);
        QVERIFY2(Differences(scanned, counts).isEmpty(), qPrintable(Differences(scanned, counts)));
    }
}

void TestPageRules::pagesAsTheReference_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<TPageBreak>("rule");
    const std::pair<const char*, QByteArray> texts[] = {
        {"form feed at start", QByteArray("a\r\n\fb\r\nc\r\n\fd")},
        {"form feed at end", QByteArray("a\f\r\nb\r\nc\f\r\nd")},
        {"both on one line", QByteArray("a\r\n\fb\f\r\nc\r\n")},
        {"both, one line after another", QByteArray("a\f\r\n\fb\r\n")},
        {"alone on a line", QByteArray("a\r\n\f\r\nb\r\n\f\r\n")},
        {"two alone on a line", QByteArray("a\r\n\f\f\r\nb")},
        {"in the middle", QByteArray("x\fy\r\nz\f1\r\n")},
        {"file starts with one", QByteArray("\fHEAD\r\nbody\r\n\fHEAD 2\r\nbody\r\n")},
        {"file starts with one alone", QByteArray("\f\r\nHEAD\r\n")},
        {"ASA 1 on the first line", QByteArray("1TITLE\r\n body\r\n0spaced\r\n+over\r\n1NEXT\r\n-x\r\n")},
        {"empty lines", QByteArray("\r\n\r\n\f\r\n\r\n1\r\n\r\n")},
        {"lone CRs and LF CR", QByteArray("a\r\fb\n\r\f\rc\f")},
        {"the text ends at a NUL", QByteArray("a\r\n\fb\f") + QByteArray(1, '\0') + "\fnever\r\n"},
        {"empty", QByteArray()},
    };
    for (const auto& [name, text] : texts) {
        for (const TPageBreak kind : TPageRule::All())
            QTest::addRow("%s, %s", name, TPageRule(kind).Name().data()) << text << kind;
    }
}

void TestPageRules::pagesAsTheReference()
{
    QFETCH(QByteArray, text);
    QFETCH(TPageBreak, rule);
    CheckAll(Bytes(text), rule, {"\f", "b", "1", "\fb", "b\f", "a\r"});
}

void TestPageRules::largeTextsAcrossPieces_data()
{
    QTest::addColumn<TPageBreak>("rule");
    for (const TPageBreak kind : TPageRule::All())
        QTest::addRow("%s", TPageRule(kind).Name().data()) << kind;
}

void TestPageRules::largeTextsAcrossPieces()
{
    QFETCH(TPageBreak, rule);
    // Piece edges fall anywhere: between a form feed and the rest of its
    // line or its line end, right before a line's first form feed, between
    // a CR and its LF. Each pattern is split by the edge after its `split`
    // bytes.
    const std::pair<const char*, std::size_t> edges[] = {
        {"x\fy", 2}, {"x\f\r\n", 2}, {"\r\n\fx", 2}, {"\r\n\fx", 1}, {"\n1x", 1}};
    std::string text = RuleText(3, 3 << 20);
    std::size_t k = 0;
    for (std::size_t edge = TSpoolDocument::kPiece; edge + 8 < text.size(); edge += TSpoolDocument::kPiece, ++k) {
        const auto& [pattern, split] = edges[k % std::size(edges)];
        const std::size_t at = edge - split; // pieces are read from the text's start
        text.replace(at, std::strlen(pattern), pattern);
    }
    // Lines that begin a page and run on into the next piece, made of
    // bytes seen nowhere before, so that each one's first page tells: one
    // from a piece's first byte past its end, one from inside a piece.
    const std::size_t piece = TSpoolDocument::kPiece;
    auto overwrite = [&text](std::size_t at, const std::string& bytes) { text.replace(at, bytes.size(), bytes); };
    overwrite(5 * piece - 2, "\r\n\f" + std::string(piece + 100, 'Q') + "\r\n");
    overwrite(8 * piece - 1000, "\r\n\f" + std::string(2000, 'Z') + "\r\n");
    overwrite(10 * piece - 500, "\r\n1" + std::string(1000, 'W') + "\r\n");
    CheckAll(text, rule, {"\fb"});
}

void TestPageRules::otherRulesBreaksInAOnePageText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<TPageBreak>("rule");
    QTest::addColumn<quint64>("starts");
    QTest::addColumn<quint64>("ends");
    QTest::addColumn<quint64>("asa");
    QTest::newRow("form feeds at starts, read by end")
        << QByteArray("\fA\r\nb\r\n\fC\r\n\fD\r\n") << TPageBreak::End << quint64(2) << quint64(0) << quint64(0);
    QTest::newRow("a final form feed ends no page before another")
        << QByteArray("1a\r\n1b\r\nc\f\r\n") << TPageBreak::Start << quint64(0) << quint64(0) << quint64(1);
    QTest::newRow("form feeds at ends, read by ASA")
        << QByteArray("a\f\r\nb\f\r\nc\r\n") << TPageBreak::Asa << quint64(0) << quint64(2) << quint64(0);
}

void TestPageRules::otherRulesBreaksInAOnePageText()
{
    QFETCH(QByteArray, text);
    QFETCH(TPageBreak, rule);
    QFETCH(quint64, starts);
    QFETCH(quint64, ends);
    QFETCH(quint64, asa);
    auto document = m_files.Open(Bytes(text), TPageRule(rule));
    document->IndexNow();
    const TSpoolDocument::TProgress progress = document->Progress();
    QVERIFY(progress.complete);
    QCOMPARE(progress.pages, quint64(1));
    QCOMPARE(progress.otherBreaks.formFeedStarts, starts);
    QCOMPARE(progress.otherBreaks.formFeedEnds, ends);
    QCOMPARE(progress.otherBreaks.asaOnes, asa);
}

QTEST_GUILESS_MAIN(TestPageRules)
#include "tst_pagerules.moc"
