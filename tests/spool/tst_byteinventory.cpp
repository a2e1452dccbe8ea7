// The inventory that the page scan counts: how often each byte shows and on
// which page first, against a reference that reads the text byte by byte,
// on the samples, on random texts of several pieces and on the places where
// a piece ends in the middle of something.

#include "byteinventory.h"
#include "inventoryscan.h"
#include "spooldocument.h"
#include "spoolreaders.h"
#include "lockedfile.h"
#include "referenceinventory.h"
#include "stringlist.h"
#include "textspoolfiles.h"
#include "../referencelines.h"
#include "../testbytes.h"

#include <QDir>
#include <QThread>
#include <QtTest>

#include <random>
#include <string>

namespace {

// Reads four bytes, least significant first, by going from the last to the first and shifting what
// it has up by eight bits: 2C 01 00 00 gives 300. The bytes from `at` to `at + 3` must exist,
// since nothing here checks the size.
quint32 Le32At(const QByteArray& bytes, qsizetype at)
{
    quint32 v = 0;
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise widen to a
    // negative number and set the bits above it.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// The spool text of a sample: the text block of a container, or all but the
// first line of a ".txt".
std::string SpoolText(const QString& path)
{
    const QByteArray bytes = ReadBytes(path);
    if (path.endsWith(QLatin1String(".spool"))) {
        // The layout read here is a header length at byte 4, the header from byte 8, then the
        // text's length and the text. With a header of 20 bytes the text's length is at 28 and the
        // text starts at 32.
        const qsizetype header = Le32At(bytes, 4);
        const qsizetype length = Le32At(bytes, 8 + header);
        return bytes.mid(12 + header, length).toStdString();
    }
    const std::string all = bytes.toStdString();
    const auto lines = ReferenceLineViews(all);
    // A file with only its header line, or with nothing in it, has no text to count.
    if (lines.size() < 2)
        return {};
    // The line views point into `all`, so the distance between the two pointers is the offset of
    // the second line. Cutting there, whatever line end the header has, keeps the text's own line
    // ends as they are.
    return all.substr(static_cast<std::size_t>(lines[1].data() - all.data()));
}

// Picks the reader by the same ending that SpoolText goes by, so that document and reference come
// from the same text.
std::shared_ptr<TSpoolDocument> Read(const QString& path)
{
    const std::string local = QFile::encodeName(path).toStdString();
    if (path.endsWith(QLatin1String(".spool")))
        return ReadSpoolFile(OpenSpoolFile(local));
    return ReadTextFile(local);
}

} // namespace

// Each test sets a document's inventory against ReferenceInventory or against counts worked out by
// hand. Where a text goes through more than one way of counting, both must give the same numbers,
// whichever thread did the work.
class TestByteInventory : public QObject {
    Q_OBJECT

private slots:
    void samplesMatchTheReference_data();
    void samplesMatchTheReference();
    void textsMatchTheReference_data();
    void textsMatchTheReference();
    void workerCountsAsTheScanHere();
    void cancelledAtAnyMomentThenFinishedHere();
    void listOfLines();
    void incompleteUntilTheIndexIs();

private:
    std::shared_ptr<TSpoolDocument> OpenText(const std::string& text) { return m_files.Open(text); }
    // Shared by the tests of this object: each text gets a new file in one folder, so a later text
    // doesn't overwrite the file of an earlier document.
    TTextSpoolFiles m_files;
};

void TestByteInventory::samplesMatchTheReference_data()
{
    QTest::addColumn<QString>("path");
    const QDir samples(QStringLiteral(SPOOLTAB_SOURCE_DIR "/samples"));
    for (const QString& name : samples.entryList({QStringLiteral("*.spool"), QStringLiteral("*.txt")}))
        QTest::newRow(qPrintable(name)) << samples.filePath(name);
}

void TestByteInventory::samplesMatchTheReference()
{
    QFETCH(QString, path);
    auto document = Read(path);
    QVERIFY(document);
    // The whole text has to be indexed first, as the inventory is complete only then.
    document->IndexNow();
    const TByteInventory got = document->Inventory();
    QVERIFY(got.complete);
    const TByteInventory expected = ReferenceInventory(SpoolText(path));
    const QString differences = Differences(got, expected);
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
    // The second way of counting, which goes through the text by itself instead of taking what the
    // index counted. The prefix in the message tells which of the two went wrong.
    const QString scanned = Differences(ScanInventory(*document), expected);
    QVERIFY2(scanned.isEmpty(), qPrintable(QStringLiteral("counted alone: ") + scanned));
}

void TestByteInventory::textsMatchTheReference_data()
{
    constexpr std::size_t piece = TSpoolDocument::kPiece;
    // One byte short of a piece, so that the byte put after it is the last of the first piece and
    // the one after that starts the second.
    const std::string full(piece - 1, 'a');
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    // The lines are "a\f", "\f", "b\fc" and "\f". So 'a' is on page 1, 'b' and 'c' are on page 3,
    // and of the four form feeds only the one between them counts.
    QTest::newRow("form feeds ending lines are not shown") << QByteArray("a\f\r\n\f\nb\fc\r\f");
    QTest::newRow("a form feed inside a line is") << QByteArray("x\r\ny\fz\f\r\nw\f\r\n");
    QTest::newRow("last line ends in a form feed, no line end") << QByteArray("a\r\nb\f");
    // The NUL is added as a char because a string literal would be cut at it. What follows the NUL
    // must not be counted.
    QTest::newRow("text ends at a NUL after a form feed")
        << QByteArray::fromStdString(std::string("a\fb\f") + '\0' + "cd\fe");
    QTest::newRow("form feed ends a piece, then CR LF")
        << QByteArray::fromStdString(full + "\f\r\nb\r\n");
    QTest::newRow("form feed ends a piece, then more of its line")
        << QByteArray::fromStdString(full + "\fx\f\r\ny\r\n");
    QTest::newRow("form feed ends a piece and the text") << QByteArray::fromStdString(full + "\f");
    QTest::newRow("form feed ends a piece, a NUL starts the next")
        << QByteArray::fromStdString(full + "\f" + '\0' + "x\f\r\n");
    QTest::newRow("form feed ends a piece, a lone LF starts the next")
        << QByteArray::fromStdString(full + "\f\nb\f\n\fc\r\n");
    // Here the form feed is the last byte but one of the piece and the CR the last, so the line
    // end itself is split between two pieces.
    QTest::newRow("CR ends a piece, LF starts the next")
        << QByteArray::fromStdString(std::string(piece - 2, 'a') + "\f\r\nz\r\n");
    // The form feeds after the run of 'a' and after 'b' each end a page, so 0xC9 is first seen on
    // page 3.
    QTest::newRow("a byte first seen pieces later, on a later page")
        << QByteArray::fromStdString(std::string(piece * 2, 'a') + "\f\r\nb\f\r\n\xC9\r\n");
    // A byte first seen pieces later, alone among bytes placed long before,
    // with the byte that differs from it in the top bit placed too.
    std::string twins = "I\xC9\xCA\r\n";
    while (twins.size() < 2 * piece)
        twins += "I\xC9";
    // 'J' is 0x4A and 0xCA is the same with the top bit set. 0xCA is placed in the first line and
    // 'J' comes only after two pieces, so a lookup that ignored the top bit would take 'J' for a
    // known byte and miss its first page.
    QTest::newRow("a byte first seen alone among known bytes, pieces later")
        << QByteArray::fromStdString(twins + "J" + std::string(1000, 'I') + "\r\n");
    QTest::newRow("a form feed inside a long line, none ending one")
        << QByteArray::fromStdString(std::string(100, 'x') + "\fy" + std::string(100, 'z') + "\r\n");
    // The seeds are fixed, so a failure comes back on the next run. The 17 bytes more keep the
    // text from ending on a piece edge by plan.
    QTest::newRow("random, several pieces") << QByteArray::fromStdString(RandomText(11, 3 * piece + 17));
    QTest::newRow("random, other seed") << QByteArray::fromStdString(RandomText(12, 2 * piece));
}

void TestByteInventory::textsMatchTheReference()
{
    QFETCH(QByteArray, text);
    auto document = OpenText(text.toStdString());
    // An empty text may give no document at all; for any other text that is a failure.
    if (!document) {
        QVERIFY(text.isEmpty());
        return;
    }
    document->IndexNow();
    const TByteInventory expected = ReferenceInventory(text.toStdString());
    const QString differences = Differences(document->Inventory(), expected);
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
    // Counted alone, with page ends found without lines, on the reading
    // thread, on a thread of its own or on each in turn.
    for (const TCountingThread thread : {TCountingThread::Here, TCountingThread::OwnThread, TCountingThread::InTurn}) {
        const TByteInventory scanned = ScanInventory(*document, TSequenceSet::None, thread);
        QVERIFY(scanned.complete);
        const QString scannedDifferences = Differences(scanned, expected);
        QVERIFY2(scannedDifferences.isEmpty(), qPrintable(QStringLiteral("counted alone: ") + scannedDifferences));
    }
}

void TestByteInventory::workerCountsAsTheScanHere()
{
    const std::string text = RandomText(5, 6 * TSpoolDocument::kPiece);
    auto document = OpenText(text);
    document->StartIndexing();
    // The inventory is compared only after the worker is done; before that it could still be a
    // partial count.
    document->WaitForIndex();
    const TByteInventory got = document->Inventory();
    QVERIFY(got.complete);
    const QString differences = Differences(got, ReferenceInventory(text));
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
}

void TestByteInventory::cancelledAtAnyMomentThenFinishedHere()
{
    // Whatever was handed over to be counted is counted; the rest is
    // counted here, in order.
    const std::string text = RandomText(9, 8 * TSpoolDocument::kPiece);
    const TByteInventory expected = ReferenceInventory(text);
    // The waits stop the worker at different depths, perhaps before it starts or after it has
    // finished. The expected counts are the same in each case, so the test doesn't hang on the
    // speed of the machine.
    for (const int waitMs : {0, 1, 3, 10}) {
        auto document = OpenText(text);
        document->StartIndexing();
        QThread::msleep(static_cast<unsigned long>(waitMs));
        document->Cancel();
        // Takes up the work where the cancelled worker left it. A piece counted twice or left out
        // at the handover would show as a difference.
        document->IndexNow();
        const TByteInventory got = document->Inventory();
        QVERIFY(got.complete);
        const QString differences = Differences(got, expected);
        QVERIFY2(differences.isEmpty(), qPrintable(QStringLiteral("after %1 ms: ").arg(waitMs) + differences));
    }
}

void TestByteInventory::listOfLines()
{
    // Lines handed over as a list keep whatever bytes they hold.
    TStringList lines;
    // The first two lines end pages 1 and 2, so the last two are on page 3. 'a' is then counted
    // twice, first on page 1, and the one form feed left to count is the one inside "c\fd".
    for (const char* line : {"ab\f", "\f", "c\fd", "a\n"})
        lines.Add(line);
    const TByteInventory inventory = TSpoolDocument::FromLines(lines)->Inventory();
    QVERIFY(inventory.complete);
    QCOMPARE(inventory.count['a'], std::uint64_t{2});
    QCOMPARE(inventory.firstPage['a'], std::uint64_t{1});
    QCOMPARE(inventory.count['\f'], std::uint64_t{1});
    QCOMPARE(inventory.firstPage['\f'], std::uint64_t{3});
    // The LF is a byte of the line "a\n" here, not a line end, so it is counted like the others.
    QCOMPARE(inventory.firstPage['\n'], std::uint64_t{3});
    QCOMPARE(inventory.firstPage['d'], std::uint64_t{3});
}

void TestByteInventory::incompleteUntilTheIndexIs()
{
    // Page 1 is only "q" and its form feed, while page 2 is a line of three pieces of 'w', so the
    // first page can be known long before the text is read through.
    auto document = OpenText("q\f\r\n" + std::string(3 * TSpoolDocument::kPiece, 'w') + "\r\n");
    // The reader scanned as far as page 1 needs: one piece.
    TByteInventory inventory = document->Inventory();
    QVERIFY(!inventory.complete);
    QCOMPARE(inventory.count['q'], std::uint64_t{1});
    // Only an upper bound: the test asks that part of the run is still uncounted, not how much.
    QVERIFY(inventory.count['w'] < 3 * TSpoolDocument::kPiece);
    document->IndexNow();
    inventory = document->Inventory();
    QVERIFY(inventory.complete);
    QCOMPARE(inventory.count['w'], std::uint64_t{3 * TSpoolDocument::kPiece});
    QCOMPARE(inventory.firstPage['w'], std::uint64_t{2});
}

QTEST_GUILESS_MAIN(TestByteInventory)
#include "tst_byteinventory.moc"
