// The PCL and ESC/P 2 tokenizers against sequences as the printers' command
// references give them: where each sequence starts and ends, its name, the
// data a command carries (line ends and form feeds among them), sequences
// cut by the end of the text or by a byte that does not belong, and the
// same sequences whatever pieces the text comes in. Then the count of the
// bytes inside sequences in the inventory, and its list of sequences.

#include "byteinventory.h"
#include "controlsequences.h"
#include "inventoryscan.h"
#include "pagesequences.h"
#include "referenceinventory.h"
#include "sequencespans.h"
#include "spooldocument.h"
#include "spoolreaders.h"
#include "../referencepages.h"
#include "../testbytes.h"

#include "pagerecord.h"

#include <QTemporaryDir>
#include <QtTest>

#include <string>
#include <vector>

Q_DECLARE_METATYPE(TSequenceSet)
Q_DECLARE_METATYPE(TPageBreak)

namespace {

struct TExpected {
    std::uint64_t start, end;
    const char* name;
    const char* key; // null: as the name
    bool cut;
};

QByteArray Repeat(char c, int n) { return QByteArray(n, c); }

void AddCase(const char* tag, TSequenceSet set, const QByteArray& text, std::vector<TExpected> expected)
{
    QTest::newRow(tag) << set << text << [&] {
        QStringList out;
        for (const TExpected& e : expected)
            out << QStringLiteral("%1-%2 %3 | %4%5")
                       .arg(e.start)
                       .arg(e.end)
                       .arg(QString::fromUtf8(e.name), QString::fromUtf8(e.key ? e.key : e.name),
                            e.cut ? QStringLiteral(" (cut)") : QString());
        return out;
    }();
}

QStringList Described(const std::vector<TSequenceSpan>& spans)
{
    QStringList out;
    for (const TSequenceSpan& s : spans)
        out << QStringLiteral("%1-%2 %3 | %4%5")
                   .arg(s.start)
                   .arg(s.end)
                   .arg(QString::fromStdString(s.name), QString::fromStdString(s.key),
                        s.cut ? QStringLiteral(" (cut)") : QString());
    return out;
}

} // namespace

class TestControlSequences : public QObject {
    Q_OBJECT

private slots:
    void names();
    void sequences_data();
    void sequences();
    void anyPieces_data() { sequences_data(); }
    void anyPieces();
    void noneFindsNothing();
    void inventoryCountsSequencesApart_data();
    void inventoryCountsSequencesApart();
    void inventoryListsSequences();
    void pageStartingInsideData();
    void formFeedsInsideByRule_data();
    void formFeedsInsideByRule();
};

void TestControlSequences::names()
{
    for (TSequenceSet set : {TSequenceSet::None, TSequenceSet::Pcl, TSequenceSet::Escp})
        QCOMPARE(SequenceSetNamed(SequenceSetName(set)), set);
    QCOMPARE(SequenceSetNamed("PCL"), std::nullopt);
    QCOMPARE(SequenceSetTitle(TSequenceSet::Escp), std::string_view("ESC/P"));
}

void TestControlSequences::sequences_data()
{
    QTest::addColumn<TSequenceSet>("set");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");
    using S = TSequenceSet;
    const S P = S::Pcl, E = S::Escp;

    // PCL 5: two-byte and parameterized sequences.
    AddCase("pcl reset", P, "\x1b" "E" "ab", {{0, 2, "ESC E", nullptr, false}});
    AddCase("pcl two-byte", P, "a\x1b" "9\x1b=", {{1, 3, "ESC 9", nullptr, false}, {3, 5, "ESC =", nullptr, false}});
    AddCase("pcl stroke weight", P, "\x1b(s3B" "Bold", {{0, 5, "ESC ( s 3 B", nullptr, false}});
    AddCase("pcl symbol set, no group", P, "\x1b(10U", {{0, 5, "ESC ( 10 U", nullptr, false}});
    AddCase("pcl combined", P, "\x1b&l1o2a0E", {{0, 9, "ESC & l 1 o 2 a 0 E", nullptr, false}});
    AddCase("pcl decimal and sign", P, "\x1b&l-1.5Ux", {{0, 8, "ESC & l -1.5 U", nullptr, false}});
    AddCase("pcl cursor", P, "\x1b*p300x400Y", {{0, 11, "ESC * p 300 x 400 Y", nullptr, false}});
    AddCase("pcl universal exit and PJL", P, "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n\x1b" "E",
            {{0, 9, "ESC % -12345 X", nullptr, false}, {34, 36, "ESC E", nullptr, false}});
    AddCase("pcl HP-GL/2 entry", P, "\x1b%1BIN;SP1;", {{0, 4, "ESC % 1 B", nullptr, false}});
    // Data-length commands hold their data, line ends, form feeds and ESC included.
    AddCase("pcl raster row", P, "\x1b*b5W\r\n\f\x1bZ" "tail", {{0, 10, "ESC * b 5 W", "ESC * b # W", false}});
    AddCase("pcl raster, compression first", P, "\x1b*b2m3Wxyzq",
            {{0, 10, "ESC * b 2 m 3 W", "ESC * b 2 m # W", false}});
    AddCase("pcl data, then more", P, "\x1b*b2w" "ab" "1Mq", {{0, 9, "ESC * b 2 w 1 M", "ESC * b # w 1 M", false}});
    AddCase("pcl font header", P, "\x1b)s64W" + Repeat('\x1b', 64) + "x",
            {{0, 70, "ESC ) s 64 W", "ESC ) s # W", false}});
    AddCase("pcl symbol set definition", P, "\x1b(f10W" + Repeat('\n', 10),
            {{0, 16, "ESC ( f 10 W", "ESC ( f # W", false}});
    AddCase("pcl transparent data", P, "\x1b&p4X\x1b\x1b\x1b\x1b" "a", {{0, 9, "ESC & p 4 X", "ESC & p # X", false}});
    AddCase("pcl negative length is no data", P, "\x1b*b-5Wab", {{0, 6, "ESC * b -5 W", "ESC * b # W", false}});
    AddCase("pcl zero length", P, "\x1b*b0Wab", {{0, 5, "ESC * b 0 W", "ESC * b # W", false}});
    // Cut short.
    AddCase("pcl data past the end", P, "\x1b*b100Wabc", {{0, 10, "ESC * b 100 W", "ESC * b # W", true}});
    AddCase("pcl huge length", P, "\x1b*b99999999999999999999999Wab",
            {{0, 29, "ESC * b 99999999999999999999999 W", "ESC * b # W", true}});
    AddCase("pcl cut in a field", P, "x\x1b(s3", {{1, 5, "ESC ( s", nullptr, true}});
    AddCase("pcl ESC at the end", P, "text\x1b", {{4, 5, "ESC", nullptr, true}});
    AddCase("pcl line end in a field", P, "\x1b(s3\rB", {{0, 4, "ESC ( s", nullptr, true}});
    AddCase("pcl ESC ESC", P, "\x1b\x1b" "E", {{0, 1, "ESC", nullptr, true}, {1, 3, "ESC E", nullptr, false}});
    AddCase("pcl no group after a signed field", P, "\x1b&l-1U\x1b*E",
            {{0, 6, "ESC & l -1 U", nullptr, false}, {6, 9, "ESC * E", nullptr, false}});
    AddCase("pcl ESC space", P, "\x1b x", {{0, 1, "ESC", nullptr, true}});
    AddCase("pcl field too long", P, "\x1b&l" + Repeat('1', 40) + "E",
            {{0, 35, "ESC & l", nullptr, true}});

    // ESC/P 2.
    AddCase("escp initialize", E, "\x1b@abc", {{0, 2, "ESC @", nullptr, false}});
    AddCase("escp character set", E, "\x1bR\x06" "abc", {{0, 3, "ESC R 6", nullptr, false}});
    AddCase("escp master select", E, "\x1b!\x01" "a", {{0, 3, "ESC ! 1", nullptr, false}});
    AddCase("escp absolute position", E, QByteArray("\x1b$\x0a\x00" "a", 5), {{0, 4, "ESC $ 10 0", nullptr, false}});
    AddCase("escp font by pitch and point", E, QByteArray("\x1bX\x00\x14\x00" "a", 6),
            {{0, 5, "ESC X 0 20 0", nullptr, false}});
    AddCase("escp condensed", E, "\x1b\x0f" "a\x0f\x12\x0e\x14", {{0, 2, "ESC SI", nullptr, false}});
    AddCase("escp bit image", E, QByteArray("\x1bK\x03\x00\r\n\f" "x", 8),
            {{0, 7, "ESC K 3 0", "ESC K #", false}});
    AddCase("escp bit image of 258 columns", E, QByteArray("\x1bL\x02\x01", 4) + Repeat('\x1b', 258) + "x",
            {{0, 262, "ESC L 2 1", "ESC L #", false}});
    AddCase("escp 24-dot graphics", E, QByteArray("\x1b*\x27\x02\x00", 5) + Repeat('\xff', 6) + "x",
            {{0, 11, "ESC * 39 2 0", "ESC * 39 #", false}});
    AddCase("escp 8-dot graphics", E, QByteArray("\x1b*\x01\x02\x00", 5) + "abx",
            {{0, 7, "ESC * 1 2 0", "ESC * 1 #", false}});
    AddCase("escp 48-dot graphics", E, QByteArray("\x1b*\x47\x01\x00", 5) + Repeat('a', 6) + "x",
            {{0, 11, "ESC * 71 1 0", "ESC * 71 #", false}});
    AddCase("escp extended", E, QByteArray("\x1b(c\x04\x00\x01\x00\x02\x00" "a", 10),
            {{0, 9, "ESC ( c 4 0 1 0 2 0", nullptr, false}});
    AddCase("escp extended unit", E, QByteArray("\x1b(U\x01\x00\x0a", 6), {{0, 6, "ESC ( U 1 0 10", nullptr, false}});
    AddCase("escp horizontal tabs", E, QByteArray("\x1b" "D\x08\x10\x18\x00" "a", 7),
            {{0, 6, "ESC D 8 16 24 NUL", nullptr, false}});
    AddCase("escp vertical tabs without NUL", E, "\x1b" "B" + Repeat('\x01', 17),
            {{0, 18, "ESC B 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", nullptr, true}});
    AddCase("escp channel tabs", E, QByteArray("\x1b" "b\x01\x05\x00", 5), {{0, 5, "ESC b 1 5 NUL", nullptr, false}});
    AddCase("escp page length in lines", E, "\x1b" "C\x42" "a", {{0, 3, "ESC C 66", nullptr, false}});
    AddCase("escp page length in inches", E, QByteArray("\x1b" "C\x00\x0b" "a", 5),
            {{0, 4, "ESC C 0 11", nullptr, false}});
    AddCase("escp raster", E, QByteArray("\x1b.\x00\x0a\x0a\x01\x10\x00" "ab" "x", 11),
            {{0, 10, "ESC . 0 10 10 1 16 0", "ESC . 0 10 10 1 #", false}});
    AddCase("escp raster, a repeated run", E, QByteArray("\x1b.\x01\x0a\x0a\x01\x10\x00\xff\xaa" "x", 11),
            {{0, 10, "ESC . 1 10 10 1 16 0", "ESC . 1 10 10 1 #", false}});
    AddCase("escp raster, literal runs", E, QByteArray("\x1b.\x01\x0a\x0a\x02\x08\x00\x00\x01\x00\x02" "x", 13),
            {{0, 12, "ESC . 1 10 10 2 8 0", "ESC . 1 10 10 2 #", false}});
    AddCase("escp raster, TIFF mode", E, QByteArray("\x1b.\x02\x0a\x0a\x01\x00\x00" "ab", 10),
            {{0, 8, "ESC . 2 10 10 1 0 0", "ESC . 2 10 10 1 #", false}});
    AddCase("escp user characters", E, QByteArray("\x1b&\x00" "AA\x00\x02\x00", 8) + Repeat('\x0c', 6) + "x",
            {{0, 14, "ESC & 0 65 65", nullptr, false}});
    AddCase("escp unknown command", E, "\x1bzab\x1b\xff", {{0, 2, "ESC z", nullptr, false},
                                                             {4, 6, "ESC 255", nullptr, false}});
    AddCase("escp data past the end", E, "\x1bK\xff\xff" "ab", {{0, 6, "ESC K 255 255", "ESC K #", true}});
    AddCase("escp cut in its parameters", E, "\x1bR", {{0, 2, "ESC R", nullptr, true}});
    AddCase("escp ESC at the end", E, "ab\x1b", {{2, 3, "ESC", nullptr, true}});
    AddCase("escp control bytes alone", E, "\x0f\x0e\x12\x14\rab", {});
}

void TestControlSequences::sequences()
{
    QFETCH(TSequenceSet, set);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    QCOMPARE(Described(SequenceSpans(set, Bytes(text))), expected);
}

// One byte at a time, or in pieces of any length: the same sequences.
void TestControlSequences::anyPieces()
{
    QFETCH(TSequenceSet, set);
    QFETCH(QByteArray, text);
    const std::string bytes = Bytes(text);
    const auto whole = SequenceSpans(set, bytes);
    for (std::size_t piece : {1, 2, 3, 5, 7})
        QCOMPARE(Described(SequenceSpans(set, bytes, piece)), Described(whole));
}

void TestControlSequences::noneFindsNothing()
{
    QVERIFY(SequenceSpans(TSequenceSet::None, "\x1b" "E\x1b(s3B").empty());
}

void TestControlSequences::inventoryCountsSequencesApart_data()
{
    QTest::addColumn<TSequenceSet>("set");
    QTest::addColumn<int>("size");
    QTest::newRow("pcl, one piece") << TSequenceSet::Pcl << 5000;
    QTest::newRow("pcl, many pieces") << TSequenceSet::Pcl << int(3 * TSpoolDocument::kPiece + 17);
    QTest::newRow("escp, many pieces") << TSequenceSet::Escp << int(3 * TSpoolDocument::kPiece + 17);
}

// The bytes inside sequences, counted apart by the scan of a real file,
// are those a reference finds; the bytes outside are the rest.
void TestControlSequences::inventoryCountsSequencesApart()
{
    QFETCH(TSequenceSet, set);
    QFETCH(int, size);
    std::string text = RandomText(7, static_cast<std::size_t>(size));
    // Sequences everywhere, with data that runs over line ends and piece edges.
    std::mt19937 random(11);
    const char* pieces[] = {"\x1b*b300W", "\x1b(s3B", "\x1bK\x2c\x01", "\x1b" "E", "\x1b@", "\x1b*b5W\f\r\n"};
    for (std::size_t at = 0; at + 16 < text.size(); at += 200 + random() % 3000)
        text.replace(at, 8, pieces[random() % std::size(pieces)]);
    std::erase(text, '\0');
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.txt"));
    WriteBytes(path, QByteArray("HEADER\r\n") + QByteArray(text.data(), qsizetype(text.size())));

    const auto document = ReadSpool(path.toStdString(), {}, set);
    QVERIFY(document);
    const TByteInventory scanned = ScanInventory(*document, set);
    document->IndexNow();
    const TByteInventory indexed = document->Inventory();
    const TByteInventory reference = ReferenceInventory(text);
    // The spans in file offsets: the text starts after the header line.
    std::vector<TSequenceSpan> spans = SequenceSpans(set, text);
    const std::vector<std::uint64_t> inside = BytesInside(text, spans);
    for (const TByteInventory* got : {&scanned, &indexed}) {
        QCOMPARE(Differences(*got, reference), QString());
        for (int b = 0; b < 256; ++b)
            QVERIFY2(got->inSequences[b] == inside[b], qPrintable(QString::number(b)));
        QVERIFY(got->sequences);
        std::uint64_t tallied = 0;
        for (const TSequenceTally& t : *got->sequences)
            tallied += t.count;
        QCOMPARE(tallied, spans.size());
    }
    // Without the choice, nothing is counted apart.
    const TByteInventory plain = ScanInventory(*document);
    QVERIFY(!plain.sequences);
    QCOMPARE(plain.count, scanned.count);
}

void TestControlSequences::inventoryListsSequences()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.txt"));
    WriteBytes(path, "H\r\n\x1b" "E\x1b(s3Babc\r\n\x1b*b3W\r\n\f\f\r\n"
                     "\x1b(s3Bdef\x1b*b2Wxy\r\n");
    const auto document = ReadSpool(path.toStdString(), {}, TSequenceSet::Pcl);
    const TByteInventory inventory = ScanInventory(*document, TSequenceSet::Pcl);
    QVERIFY(inventory.sequences);
    QStringList got;
    for (const TSequenceTally& t : *inventory.sequences)
        got << QStringLiteral("%1 x%2 p%3").arg(QString::fromStdString(t.key)).arg(t.count).arg(t.firstPage);
    QCOMPARE(got, QStringList({"ESC ( s 3 B x2 p1", "ESC * b # W x2 p1", "ESC E x1 p1"}));
    // The raster row's data: CR LF and a form feed that ends its line are
    // not counted; the form feed inside it is, inside a sequence.
    QCOMPARE(inventory.inSequences['\f'], 1u);
    QCOMPARE(inventory.count['\f'], 1u);
    QCOMPARE(inventory.inSequences['x'], 1u);
    QCOMPARE(inventory.inSequences['a'], 0u);
    QCOMPARE(inventory.count['a'], 1u);
}

// A raster row whose data holds a form feed that ends its line: page 2
// starts inside the data, and its first cells are the data's.
void TestControlSequences::pageStartingInsideData()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.txt"));
    WriteBytes(path, "H\r\nab\x1b*b7W\f\r\nxyz\r\nA\x1b(s3Bq\r\n\f\r\nfine\r\n");
    const auto document = ReadSpool(path.toStdString(), {}, TSequenceSet::Pcl);
    document->IndexNow();
    QCOMPARE(document->PageCount(), 3u);
    const TByteInventory inventory = document->Inventory();
    QVERIFY(inventory.complete && inventory.sequenceCarries);
    auto cells = [&](std::uint64_t n) {
        const TPageRecord page = *document->PageNow(n);
        const auto found = TPageSequences::Find(
            document->Source(), page, SequenceStateAt(*inventory.sequenceCarries, page.offset, TSequenceSet::Pcl));
        QStringList out;
        for (std::uint64_t row = 0; row < page.lineCount; ++row)
            for (std::uint64_t col = 0; col < 12; ++col)
                if (const std::string* name = found->At(row, col))
                    out << QStringLiteral("%1,%2 %3").arg(row).arg(col).arg(QString::fromStdString(*name));
        return out;
    };
    // Page 1: "ab" and the command; the form feed of its data ends the line and is not shown.
    QCOMPARE(cells(1), QStringList({"0,2 ESC * b 7 W", "0,3 ESC * b 7 W", "0,4 ESC * b 7 W", "0,5 ESC * b 7 W",
                                    "0,6 ESC * b 7 W"}));
    // Page 2: the data's last bytes "xyz", then a sequence of its own.
    QCOMPARE(cells(2), QStringList({"0,0 ESC * b 7 W", "0,1 ESC * b 7 W", "0,2 ESC * b 7 W", "1,1 ESC ( s 3 B",
                                    "1,2 ESC ( s 3 B", "1,3 ESC ( s 3 B", "1,4 ESC ( s 3 B", "1,5 ESC ( s 3 B"}));
    QCOMPARE(cells(3), QStringList());
}

void TestControlSequences::formFeedsInsideByRule_data()
{
    QTest::addColumn<TPageBreak>("rule");
    QTest::addColumn<QByteArray>("body");
    // The form feeds inside sequences that the inventory counts, by hand;
    // -1 where only the reference says.
    QTest::addColumn<int>("inside");
    struct TCase {
        const char* tag;
        QByteArray body;
        int inside[4]; // end, start, any, asa
    };
    const TCase cases[] = {
        // Raster data that holds a line end, then a form feed that begins a line.
        {"at a line's start", QByteArray("\x1b*b6W\r\n\fxyz\r\nok\r\n"), {1, 0, 0, 1}},
        {"at a line's end", QByteArray("\x1b*b5Wab\f\r\nok\r\n"), {0, 1, 0, 1}},
        {"alone on a line", QByteArray("\x1b*b5W\r\n\f\r\nok\r\n"), {0, 0, 0, 1}},
        {"at both ends of a line", QByteArray("\x1b*b7W\r\n\fa\f\r\nok\r\n"), {1, 1, 0, 2}},
        {"inside a line", QByteArray("\x1b*b3Wa\fb\r\n"), {1, 1, 1, 1}},
        {"first byte of the text", QByteArray("\f\x1b*b2W\f\f\r\n"), {1, 2, 1, 2}},
        {"last byte of the text", QByteArray("ok\r\n\x1b*b2Wa\f"), {0, 1, 0, 1}},
        {"after a lone CR, and before one", QByteArray("\x1b*b5Wa\r\fb\f\rok"), {1, 1, 0, 2}},
    };
    const TPageBreak rules[] = {TPageBreak::End, TPageBreak::Start, TPageBreak::Any, TPageBreak::Asa};
    for (const TCase& c : cases)
        for (int r = 0; r < 4; ++r)
            QTest::addRow("%s, %s", c.tag, TPageRule(rules[r]).Name().data()) << rules[r] << c.body << c.inside[r];
    // One raster row whose data runs over a piece edge: form feeds at the
    // line's start, its end, alone and inside it fall on either side of
    // the edge, first or last in a piece, as the data is shifted.
    const QByteArray pattern("x\f\r\n\f\fx\r\n\f", 10);
    const QByteArray data = pattern.repeated(8);
    for (int shift = 0; shift < pattern.size(); ++shift) {
        QByteArray body;
        while (body.size() < qsizetype(TSpoolDocument::kPiece) - 80)
            body += "a line of text\r\n";
        body += QByteArray(shift, 'a') + "\r\n";
        body += "\x1b*b" + QByteArray::number(data.size()) + "W" + data + "\r\nok\r\n";
        for (int r = 0; r < 4; ++r)
            QTest::addRow("piece edge, shift %d, %s", shift, TPageRule(rules[r]).Name().data())
                << rules[r] << body << -1;
    }
}

// The form feeds that a rule hides are hidden inside a sequence's data
// too: counted neither in the inventory nor inside sequences; the others
// are counted in both. The scan of a file and its index agree with the
// reference, byte by byte.
void TestControlSequences::formFeedsInsideByRule()
{
    QFETCH(TPageBreak, rule);
    QFETCH(QByteArray, body);
    QFETCH(int, inside);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.txt"));
    WriteBytes(path, QByteArray("H\r\n") + body);
    const std::string_view text(body.constData(), std::size_t(body.size()));

    std::vector<std::uint64_t> shown(256);
    for (const auto& page : ReferencePagesByRule(text, rule))
        for (const TReferenceRow& row : page)
            for (const char c : row.shown)
                ++shown[static_cast<unsigned char>(c)];
    const std::vector<std::uint64_t> reference = BytesInside(text, SequenceSpans(TSequenceSet::Pcl, text), rule);
    if (inside >= 0)
        QCOMPARE(reference['\f'], std::uint64_t(inside));

    const auto document = ReadSpool(path.toStdString(), TPageRule(rule), TSequenceSet::Pcl);
    QVERIFY(document);
    const TByteInventory scanned = ScanInventory(*document, TSequenceSet::Pcl);
    document->IndexNow();
    const TByteInventory indexed = document->Inventory();
    for (const TByteInventory* got : {&scanned, &indexed}) {
        for (int b = 0; b < 256; ++b) {
            const QByteArray at = QByteArray::number(b);
            QVERIFY2(got->count[b] == shown[b], at.constData());
            QVERIFY2(got->inSequences[b] == reference[b], at.constData());
            QVERIFY2(got->inSequences[b] <= got->count[b], at.constData());
        }
    }
}

QTEST_GUILESS_MAIN(TestControlSequences)
#include "tst_controlsequences.moc"
