// Where a spool text ends under a reading of control sequences: a NUL that
// a sequence holds (an ESC/P parameter, bit-image or raster data) is a byte
// of its line, and the text ends at the first NUL outside a sequence.
// Real ESC/P and PCL fragments against a byte-by-byte reference, in the
// index, the pages' rows, the inventory (both counts) and find; then a
// large text across pieces, whose pages are also found from the index's
// records; and the default reading, which still ends at the first NUL.

#include "byteinventory.h"
#include "controlsequences.h"
#include "inventoryscan.h"
#include "referenceinventory.h"
#include "searchrequest.h"
#include "sequencespans.h"
#include "spooldocument.h"
#include "spoolpage.h"
#include "spoolreaders.h"
#include "../referencepages.h"
#include "../testbytes.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <random>
#include <string>
#include <vector>

Q_DECLARE_METATYPE(TSequenceSet)
Q_DECLARE_METATYPE(TPageBreak)

namespace {

constexpr std::string_view kHeader = "HEADER\r\n";

// Each document of a test reads a file of its own, which nothing rewrites.
std::shared_ptr<TSpoolDocument> Open(const QTemporaryDir& dir, const std::string& body, TPageBreak rule,
                                     TSequenceSet set, bool indexNow = true)
{
    static int files = 0;
    const QString path = dir.filePath(QStringLiteral("s%1.txt").arg(++files));
    WriteBytes(path, QByteArray(kHeader.data(), qsizetype(kHeader.size())) +
                         QByteArray(body.data(), qsizetype(body.size())));
    auto document = ReadSpool(path.toStdString(), TPageRule{rule}, set);
    if (document && indexNow)
        document->IndexNow();
    return document;
}

// Every page's rows as the document shows them, against the reference.
QString PageDifferences(const TSpoolDocument& document, const TReferencePages& expected)
{
    if (document.PageCount() != expected.size())
        return QStringLiteral("%1 pages, not %2").arg(document.PageCount()).arg(expected.size());
    for (std::uint64_t n = 1; n <= expected.size(); ++n) {
        const std::optional<TPageRecord> record = document.PageNow(n);
        if (!record)
            return QStringLiteral("no page %1").arg(n);
        const auto page = document.OpenPage(*record);
        const auto& rows = expected[n - 1];
        if (page->RowCount() != rows.size())
            return QStringLiteral("page %1: %2 rows, not %3").arg(n).arg(page->RowCount()).arg(rows.size());
        for (std::uint64_t r = 0; r < rows.size(); ++r)
            if (std::string(page->Row(r, 0, 1 << 20)) != rows[r].shown)
                return QStringLiteral("page %1 row %2 differs").arg(n).arg(r);
    }
    return {};
}

// The inventory's counts apart inside sequences, against the reference.
QString InsideDifferences(const TByteInventory& got, std::string_view text, TSequenceSet set)
{
    // The text holds NULs inside sequences: it ends at its own end.
    const std::vector<std::uint64_t> inside = BytesInside(text, SequenceSpans(set, text), TPageBreak::End, text.size());
    for (int b = 0; b < 256; ++b)
        if (got.inSequences[b] != inside[b])
            return QStringLiteral("byte %1: %2 inside, not %3").arg(b).arg(got.inSequences[b]).arg(inside[b]);
    return {};
}

} // namespace

class TestSequenceTextEnd : public QObject {
    Q_OBJECT
private slots:
    void fragments_data();
    void fragments();
    void acrossPieces_data();
    void acrossPieces();
    void findLooksPastNulsInsideSequences();
};

void TestSequenceTextEnd::fragments_data()
{
    QTest::addColumn<TSequenceSet>("set");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("end"); // where the text ends, by hand
    using namespace std::string_literals;
    auto row = [](const char* tag, TSequenceSet set, const std::string& body, int end) {
        QTest::newRow(tag) << set << QByteArray(body.data(), qsizetype(body.size())) << end;
    };
    const auto E = TSequenceSet::Escp;
    const auto P = TSequenceSet::Pcl;
    // ESC/P: commands whose parameter is 0, then a NUL of the text.
    row("escp draft ESC x 0", E, "\x1b" "x\0Draft\r\n\0tail"s, 10);
    row("escp ESC - 0 and ESC W 0", E, "a\x1b-\0b\x1bW\0c\r\n\0"s, 11);
    row("escp page length ESC C NUL n", E, "\x1b" "C\0\x0b" "form\r\n\0x"s, 10);
    row("escp bit image, nH = 0, data with NULs", E, "\x1bK\x04\0\0\x7f\0\x01z\r\n\0"s, 11);
    row("escp tab stops closed by NUL", E, "\x1b" "D\x08\x10\0tabs\0rest"s, 9);
    row("escp extended ESC ( U 1 0 n", E, "\x1b(U\x01\0\x0a" "u\0"s, 7);
    row("escp raster ESC . with data", E, "\x1b.\0\x0a\x0a\x01\x02\0\0\x01x\r\n\0"s, 13);
    row("escp NUL right after ESC @", E, "\x1b@\0after"s, 2);
    row("escp data over CR LF and form feed", E, "\x1bK\x05\0\0\r\n\f\0line\r\n\f\0"s, 16);
    row("escp no NUL outside", E, "\x1b" "x\0all\r\n"s, 8);
    row("escp text opens with a NUL", E, "\0\x1b" "x\0"s, 0);
    // PCL: raster rows and font data hold NULs.
    row("pcl raster row", P, "\x1b*b4W\0\x01\0\x02" "after\0gone"s, 14);
    row("pcl soft font header", P, "\x1b)s6W\0\0\x1a\0\0\x40" "A\r\nB\0"s, 15);
    row("pcl NUL ends a value field", P, "\x1b(s\0" "3B"s, 3);
    row("pcl NUL after ESC E", P, "\x1b" "E\0x"s, 2);
    row("pcl data cut by the text's end", P, "\x1b*b9W\0\0ab"s, 9);
    // The default reading: the first NUL, inside a sequence or not.
    row("none ends at the first NUL", TSequenceSet::None, "\x1b" "x\0Draft\r\n"s, 2);
}

void TestSequenceTextEnd::fragments()
{
    QFETCH(TSequenceSet, set);
    QFETCH(QByteArray, body);
    QFETCH(int, end);
    const std::string text = Bytes(body);
    // The reference agrees with the hand-made end, for what follows.
    const std::size_t refEnd = set == TSequenceSet::None ? std::min(text.find('\0'), text.size())
                                                         : SequenceTextEnd(set, text);
    QCOMPARE(refEnd, std::size_t(end));
    const std::string_view kept = std::string_view(text).substr(0, refEnd);

    QTemporaryDir dir;
    for (TPageBreak rule : {TPageBreak::End, TPageBreak::Start, TPageBreak::Any, TPageBreak::Asa}) {
        const auto document = Open(dir, text, rule, set);
        if (refEnd == 0) {
            QVERIFY(!document || document->PageCount() == 0);
            continue;
        }
        QVERIFY(document);
        QCOMPARE(document->Progress().textEnd, kHeader.size() + refEnd);
        QCOMPARE(PageDifferences(*document, ReferencePagesByRule(text, rule, refEnd)), QString());
        if (rule != TPageBreak::End)
            continue;
        const TByteInventory reference = ReferenceInventory(text, refEnd);
        const TByteInventory scanned = ScanInventory(*document, set);
        const TByteInventory indexed = document->Inventory();
        for (const TByteInventory* got : {&scanned, &indexed}) {
            QCOMPARE(Differences(*got, reference), QString());
            if (set != TSequenceSet::None)
                QCOMPARE(InsideDifferences(*got, kept, set), QString());
        }
        // Every NUL the text holds lies inside a sequence.
        if (set != TSequenceSet::None)
            QCOMPARE(indexed.inSequences[0], indexed.count[0]);
    }
}

void TestSequenceTextEnd::acrossPieces_data()
{
    QTest::addColumn<TSequenceSet>("set");
    QTest::addColumn<TPageBreak>("rule");
    QTest::newRow("escp, end") << TSequenceSet::Escp << TPageBreak::End;
    QTest::newRow("escp, start") << TSequenceSet::Escp << TPageBreak::Start;
    QTest::newRow("pcl, end") << TSequenceSet::Pcl << TPageBreak::End;
    QTest::newRow("pcl, any") << TSequenceSet::Pcl << TPageBreak::Any;
}

// Sequences holding NULs everywhere, across the pieces of the scan and the
// index's records, and a NUL of the text near the end.
void TestSequenceTextEnd::acrossPieces()
{
    QFETCH(TSequenceSet, set);
    QFETCH(TPageBreak, rule);
    using namespace std::string_literals;
    std::string text = RandomText(3, 3 * TSpoolDocument::kPiece + 4321);
    // The only ESCs are those of the sequences put in below.
    std::erase_if(text, [](char c) { return c == '\0' || c == '\x1b'; });
    std::mt19937 random(5);
    const std::vector<std::string> escp = {"\x1bx\0"s, "\x1bK\x03\0\0\f\0"s, "\x1b" "C\0\x0b"s, "\x1b-\0"s,
                                           "\x1b" "D\x08\0"s, "\x1b*\0\x02\0\0\r\n"s};
    const std::vector<std::string> pcl = {"\x1b*b3W\0\0\0"s, "\x1b(s2W\0\f"s, "\x1b*b2W\r\0"s, "\x1b" "E"s};
    const auto& pieces = set == TSequenceSet::Escp ? escp : pcl;
    for (std::size_t at = 0; at + 16 < text.size(); at += 50 + random() % 900) {
        const std::string& piece = pieces[random() % pieces.size()];
        text.replace(at, piece.size(), piece);
    }
    const std::size_t nulAt = text.size() - 100;
    text.replace(nulAt, 8, "\0XQXQXQX"s);
    text.replace(nulAt - 40, 7, "QQZZQQ\r"s); // found past every NUL inside sequences
    const std::size_t refEnd = SequenceTextEnd(set, text);
    QVERIFY(refEnd <= nulAt && refEnd > 3 * TSpoolDocument::kPiece);

    QTemporaryDir dir;
    const auto document = Open(dir, text, rule, set);
    QVERIFY(document);
    QCOMPARE(document->Progress().textEnd, kHeader.size() + refEnd);
    const TReferencePages expected = ReferencePagesByRule(text, rule, refEnd);
    QCOMPARE(PageDifferences(*document, expected), QString());
    // A document read anew finds page N from the nearest record, with no
    // sequences followed from there.
    const auto again = Open(dir, text, rule, set);
    for (std::uint64_t n = expected.size(); n >= 1; n -= std::max<std::uint64_t>(1, expected.size() / 7)) {
        const auto page = again->OpenPage(*again->PageNow(n));
        QCOMPARE(std::string(page->Row(0, 0, 1 << 20)), expected[n - 1][0].shown);
        if (n <= expected.size() / 7)
            break;
    }
    if (rule == TPageBreak::End) {
        const std::string_view kept = std::string_view(text).substr(0, refEnd);
        const TByteInventory reference = ReferenceInventory(text, refEnd);
        for (const TByteInventory& got : {ScanInventory(*document, set), document->Inventory()}) {
            QCOMPARE(Differences(got, reference), QString());
            QCOMPARE(InsideDifferences(got, kept, set), QString());
        }
    }
    // Find, while a worker indexes: past the NULs inside sequences, up to
    // the text's end, as the reference's lines have it.
    const auto building = Open(dir, text, rule, set, false);
    building->StartIndexing();
    std::atomic<bool> cancel{false};
    for (const std::string pattern : {"QQZZQQ", "XQXQXQX"}) {
        std::optional<std::uint64_t> line;
        std::optional<std::uint64_t> col;
        const std::vector<std::string_view> lines = ReferenceLineViews(text, refEnd);
        for (std::size_t i = 0; i < lines.size() && !line; ++i)
            if (const std::size_t at = lines[i].find(pattern); at != std::string_view::npos) {
                line = i;
                col = at;
            }
        TSearchRequest request;
        request.pattern = pattern;
        request.wrap = false;
        const std::optional<TSearchHit> hit = building->Find(request, cancel);
        QCOMPARE(hit.has_value(), line.has_value());
        QCOMPARE(line.has_value(), pattern == "QQZZQQ");
        if (hit) {
            QCOMPARE(hit->line, *line);
            QCOMPARE(hit->col, *col);
        }
    }

    // The default reading of the same file ends at its first NUL.
    const auto plain = Open(dir, text, rule, TSequenceSet::None);
    QCOMPARE(plain->Progress().textEnd, kHeader.size() + text.find('\0'));
}

void TestSequenceTextEnd::findLooksPastNulsInsideSequences()
{
    using namespace std::string_literals;
    const std::string text = "\x1b@\x1bx\0Fattura\r\n\x1bK\x02\0\0\0riporto\r\n\0riporto"s;
    QTemporaryDir dir;
    std::atomic<bool> cancel{false};
    auto find = [&](TSequenceSet set, const std::string& pattern) {
        const auto document = Open(dir, text, TPageBreak::End, set);
        TSearchRequest request;
        request.pattern = pattern;
        request.wrap = false;
        return document->Find(request, cancel);
    };
    const std::optional<TSearchHit> hit = find(TSequenceSet::Escp, "riporto");
    QVERIFY(hit);
    QCOMPARE(hit->line, 1u);
    QCOMPARE(hit->col, 6u);
    // Nothing past the text's end, nor under the default reading past the first NUL.
    QVERIFY(!find(TSequenceSet::Escp, "ripor\r"));
    QVERIFY(!find(TSequenceSet::None, "Fattura"));
    QVERIFY(find(TSequenceSet::Escp, "Fattura"));
    QVERIFY(!find(TSequenceSet::Escp, "riportoriporto"));
}

QTEST_GUILESS_MAIN(TestSequenceTextEnd)
#include "tst_sequencetextend.moc"
