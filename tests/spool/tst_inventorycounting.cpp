// The counting hand-off alone: the pieces of a text counted on the scanning
// thread, on the counting thread, or moved from one to the other midway,
// all give the figures of the reference; a count that is skipped stops
// where it was; the figures are published by the last piece.

#include "inventorycounting.h"
#include "pageendfinder.h"
#include "pageindexer.h"
#include "referenceinventory.h"

#include <QtTest>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

enum class TWhere { Here, OnThread, ThreadStoppedMidway, ThreadStartedMidway };

// Feeds `text` to `counting` a piece at a time, as the page scan does,
// with the page ends found by the rules; `atMidway` runs before the piece
// that holds the middle of the text. Returns whether the last piece was
// handed over to the counting thread.
template <class TMidway>
bool CountPieces(TInventoryCounting& counting, const std::string& text, std::size_t pieceSize, TMidway atMidway)
{
    TPageEndFinder finder;
    bool midwayDone = false;
    bool handedOver = false;
    for (std::uint64_t pos = 0; pos < text.size() || pos == 0;) {
        if (!midwayDone && pos + pieceSize > text.size() / 2) {
            atMidway();
            midwayDone = true;
        }
        const TInventoryCounting::TBuffer buffer = counting.Next();
        if (!buffer.pageEnds->empty())
            qFatal("a buffer came with page ends");
        const std::size_t got = std::min<std::size_t>(pieceSize, text.size() - pos);
        std::memcpy(buffer.bytes, text.data() + pos, got);
        const std::uint64_t firstPage = finder.PagesDone() + 1;
        const bool more = finder.Feed(buffer.bytes, got, pos, *buffer.pageEnds) && pos + got < text.size();
        if (!more)
            finder.Finish(pos + got, *buffer.pageEnds);
        const std::uint64_t end = finder.Ended() ? std::min<std::uint64_t>(finder.TextEnd(), pos + got) : pos + got;
        handedOver = counting.OnThread();
        counting.Count({buffer.bytes, static_cast<std::size_t>(end - pos), pos, firstPage, buffer.pageEnds,
                        buffer.pageEnds->size()},
                       !more);
        pos += got;
        if (!more)
            break;
    }
    return handedOver;
}

} // namespace

class TestInventoryCounting : public QObject {
    Q_OBJECT

private slots:
    void sameFiguresWhereverCounted_data();
    void sameFiguresWhereverCounted();
    void skippedCountStopsWhereItWas();
    void givenFiguresAreThoseGiven();
};

void TestInventoryCounting::sameFiguresWhereverCounted_data()
{
    QTest::addColumn<int>("where");
    QTest::addColumn<QByteArray>("text");
    const QByteArray random = QByteArray::fromStdString(RandomText(3, 10 * TPageIndexer::kPiece + 123));
    QTest::newRow("here") << int(TWhere::Here) << random;
    QTest::newRow("on the thread") << int(TWhere::OnThread) << random;
    QTest::newRow("thread stopped midway") << int(TWhere::ThreadStoppedMidway) << random;
    QTest::newRow("thread started midway") << int(TWhere::ThreadStartedMidway) << random;
    QTest::newRow("empty text, here") << int(TWhere::Here) << QByteArray();
    QTest::newRow("empty text, on the thread") << int(TWhere::OnThread) << QByteArray();
    QTest::newRow("ends at a NUL, on the thread")
        << int(TWhere::OnThread) << QByteArray::fromStdString(std::string("a\fb\f\r\n") + '\0' + "cd\f\r\n");
}

void TestInventoryCounting::sameFiguresWhereverCounted()
{
    QFETCH(int, where);
    QFETCH(QByteArray, text);
    const std::string bytes = text.toStdString();
    const auto mode = static_cast<TWhere>(where);
    TInventoryCounting counting(TPageIndexer::kPiece);
    if (mode == TWhere::OnThread || mode == TWhere::ThreadStoppedMidway)
        counting.StartThread();
    const bool handedOver = CountPieces(counting, bytes, TPageIndexer::kPiece, [&] {
        if (mode == TWhere::ThreadStoppedMidway)
            counting.StopThread();
        if (mode == TWhere::ThreadStartedMidway)
            counting.StartThread();
    });
    QCOMPARE(handedOver, mode == TWhere::OnThread || mode == TWhere::ThreadStartedMidway);
    // Counted here, the last piece publishes at once; handed over, once drained.
    if (handedOver)
        counting.Drain();
    const QString differences = Differences(counting.Inventory(), ReferenceInventory(bytes));
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
}

void TestInventoryCounting::skippedCountStopsWhereItWas()
{
    const std::string bytes = "aa\f\r\n" + std::string(2 * TPageIndexer::kPiece, 'b');
    TInventoryCounting counting(TPageIndexer::kPiece);
    QVERIFY(counting.Counting());
    CountPieces(counting, bytes, TPageIndexer::kPiece, [&] {
        counting.Publish();
        counting.Skip();
        counting.StartThread(); // nothing left to count: no thread
    });
    QVERIFY(!counting.Counting());
    QVERIFY(!counting.OnThread());
    const TByteInventory inventory = counting.Inventory();
    QCOMPARE(inventory.count['a'], std::uint64_t{2});
    QVERIFY(inventory.count['b'] > 0);
    QVERIFY(inventory.count['b'] < 2 * TPageIndexer::kPiece);
}

void TestInventoryCounting::givenFiguresAreThoseGiven()
{
    TByteInventory given;
    given.count['q'] = 5;
    given.firstPage['q'] = 3;
    TInventoryCounting counting(given);
    counting.Publish(); // nothing was counted here: the figures stay
    const TByteInventory inventory = counting.Inventory();
    QCOMPARE(inventory.count['q'], std::uint64_t{5});
    QCOMPARE(inventory.firstPage['q'], std::uint64_t{3});
}

QTEST_GUILESS_MAIN(TestInventoryCounting)
#include "tst_inventorycounting.moc"
