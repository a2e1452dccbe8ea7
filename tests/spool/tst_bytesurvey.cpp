// The quick look at a piece before it is counted: every vector path gives
// the plain loop's answer, on lengths around its block sizes and bytes of
// every value, with the telling byte at every place.

#include "bytesurvey.h"

#include <QtTest>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The form feed is placed too, so that one in a text shows up only in the answer about form feeds
// and not also as a byte not placed.
TPlacedBytes LineEndsPlaced()
{
    TPlacedBytes placed{};
    placed['\r'] = placed['\n'] = placed['\f'] = true;
    return placed;
}

// With each value placed, no byte can be reported as not placed, which leaves the answer about
// form feeds to be tested by itself.
TPlacedBytes AllPlaced()
{
    TPlacedBytes placed;
    placed.fill(true);
    return placed;
}

// The byte by byte answer that the vector paths are held to. plainAnswers checks it against
// answers written by hand, so the comparisons rest on that test.
TSurvey Plain(const std::string& text, const TPlacedBytes& placed)
{
    return SurveyBytesWith(TSurveyPath::Plain, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                           placed);
}

} // namespace

// The plain path is checked first against fixed answers, then serves as the reference for the
// wider ones. The paths come in as data rows, and a row whose instructions the processor lacks is
// skipped, so a run may cover fewer paths than are listed.
class TestByteSurvey : public QObject {
    Q_OBJECT

private slots:
    void plainAnswers_data();
    void plainAnswers();
    void vectorPathsAnswerAsThePlainOne_data();
    void vectorPathsAnswerAsThePlainOne();
    void countedWhileLookedAt_data();
    void countedWhileLookedAt();
    void formFeedOrNulFoundWhereverItIs_data();
    void formFeedOrNulFoundWhereverItIs();
};

void TestByteSurvey::plainAnswers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("unplaced");
    QTest::addColumn<bool>("innerFormFeed");
    QTest::addColumn<int>("firstUnplaced");
    // Where no byte is unplaced, the first unplaced place is the size of the text: 0 here and 4 in
    // the next row.
    QTest::newRow("empty") << QByteArray() << false << false << 0;
    QTest::newRow("form feed ending its line") << QByteArray("\f\r\f\n") << false << false << 4;
    // A form feed counts as inner unless a CR or LF comes right after it. Here the second one is
    // followed by CR, but the first is followed by a form feed.
    QTest::newRow("form feed before another byte") << QByteArray("\f\f\r") << false << true << 3;
    // With nothing after it in the piece, the look can't tell whether a line end follows, so the
    // answer is the cautious one, true.
    QTest::newRow("form feed last in the piece") << QByteArray("\r\n\f") << false << true << 3;
    QTest::newRow("a byte not placed") << QByteArray("\r\nA\n") << true << false << 2;
    QTest::newRow("bytes not placed, then placed") << QByteArray("AB\r\n") << true << false << 0;
}

void TestByteSurvey::plainAnswers()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, unplaced);
    QFETCH(bool, innerFormFeed);
    const TSurvey survey = Plain(text.toStdString(), LineEndsPlaced());
    QCOMPARE(survey.unplaced, unplaced);
    QCOMPARE(survey.innerFormFeed, innerFormFeed);
    QFETCH(int, firstUnplaced);
    const std::string bytes = text.toStdString();
    QCOMPARE(FirstUnplacedWith(TSurveyPath::Plain, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                               LineEndsPlaced()),
             static_cast<std::size_t>(firstUnplaced));
}

void TestByteSurvey::vectorPathsAnswerAsThePlainOne_data()
{
    QTest::addColumn<int>("path");
    QTest::newRow("32 bytes at a time") << static_cast<int>(TSurveyPath::Avx2);
    QTest::newRow("64 bytes at a time") << static_cast<int>(TSurveyPath::Avx512);
}

void TestByteSurvey::vectorPathsAnswerAsThePlainOne()
{
    QFETCH(int, path);
    const auto surveyPath = static_cast<TSurveyPath>(path);
    // Must come before the first call on this path: running instructions that the processor
    // doesn't have would end the whole program.
    if (!SurveyPathAvailable(surveyPath))
        QSKIP("this processor lacks the instructions");
    std::mt19937 random(7);
    // QFAIL returns from this lambda only, so the loops below go on to the next text after a
    // failure. The second comparison is reached only when the first one agrees.
    const auto check = [&](const std::string& text, const TPlacedBytes& placed, const char* what) {
        const TSurvey got =
            SurveyBytesWith(surveyPath, reinterpret_cast<const unsigned char*>(text.data()), text.size(), placed);
        const TSurvey expected = Plain(text, placed);
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t first = FirstUnplacedWith(surveyPath, bytes, text.size(), placed);
        const std::size_t firstExpected = FirstUnplacedWith(TSurveyPath::Plain, bytes, text.size(), placed);
        if (first != firstExpected)
            QFAIL(qPrintable(QStringLiteral("%1, %2 bytes: first not placed at %3, expected %4")
                                 .arg(QLatin1String(what))
                                 .arg(text.size())
                                 .arg(first)
                                 .arg(firstExpected)));
        if (!(got == expected))
            QFAIL(qPrintable(QStringLiteral("%1, %2 bytes: got %3/%4, expected %5/%6")
                                 .arg(QLatin1String(what))
                                 .arg(text.size())
                                 .arg(got.unplaced)
                                 .arg(got.innerFormFeed)
                                 .arg(expected.unplaced)
                                 .arg(expected.innerFormFeed)));
    };
    // The sizes lie just below, at and just above 32, 64 and their multiples, to reach both the
    // whole blocks and the bytes left over after them.
    for (const std::size_t size : {0, 1, 31, 32, 33, 63, 64, 65, 66, 127, 129, 200, 257}) {
        // A line of placed bytes with one byte of every value at every place:
        // the answer hangs on that byte alone, and on what follows it.
        std::string line(size, 'a');
        TPlacedBytes placed = LineEndsPlaced();
        // With 'a' and the line ends placed, the byte put at `at` decides the answer: 252 values
        // are reported as not placed, the form feed as inner, and CR, LF and 'a' as nothing.
        placed['a'] = true;
        for (std::size_t at = 0; at < size; ++at) {
            for (int b = 0; b < 256; ++b) {
                std::string text = line;
                text[at] = static_cast<char>(b);
                check(text, placed, "one byte");
                // A line end after the form feed turns the answer back to false. With the form
                // feed at place 31 that line end is at 32, the first byte of the next 32-byte
                // block, so the path has to look across the edge.
                if (b == '\f' && at + 1 < size) {
                    for (const char after : {'\r', '\n'}) {
                        text[at + 1] = after;
                        check(text, placed, "form feed then a line end");
                    }
                }
            }
        }
        // Random bytes, with all of them placed or only a few.
        std::string text(size, '\0');
        // About one byte in four is drawn from form feed, CR and LF alone, since evenly drawn
        // bytes would seldom put a line end right after a form feed.
        for (char& c : text)
            c = static_cast<char>(random() % 4 == 0 ? "\f\r\n"[random() % 3] : random() % 256);
        check(text, AllPlaced(), "random, all placed");
        check(text, LineEndsPlaced(), "random, line ends placed");
    }
}

void TestByteSurvey::countedWhileLookedAt_data()
{
    QTest::addColumn<int>("path");
    // The plain path is a row here too, because the count is checked against a tally made in the
    // test and not against another path.
    QTest::newRow("a byte at a time") << static_cast<int>(TSurveyPath::Plain);
    QTest::newRow("32 bytes at a time") << static_cast<int>(TSurveyPath::Avx2);
    QTest::newRow("64 bytes at a time") << static_cast<int>(TSurveyPath::Avx512);
}

// The pair counters, added up per byte, hold every byte once, whatever the
// length and the bytes; the look answers as without the count.
void TestByteSurvey::countedWhileLookedAt()
{
    QFETCH(int, path);
    const auto surveyPath = static_cast<TSurveyPath>(path);
    if (!SurveyPathAvailable(surveyPath))
        QSKIP("this processor lacks the instructions");
    // A pair of bytes has 65536 possible values and a single byte 256. The counters only point
    // into these vectors, so the vectors must outlive them and keep their size.
    std::vector<std::uint32_t> even(65536), odd(65536), single(256);
    const TPairCounters counters{even.data(), odd.data(), single.data()};
    std::mt19937 random(9);
    std::vector<std::string> texts;
    // Every byte value in every place of a block, and runs of one value
    // across the blocks' and words' edges.
    std::string every;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            every += static_cast<char>((b * 7 + round) & 0xFF);
    texts.push_back(every);
    for (const std::size_t size : {0, 1, 7, 8, 9, 31, 32, 33, 63, 64, 65, 127, 128, 129, 1000, 70000}) {
        std::string text(size, '\0');
        for (char& c : text)
            c = static_cast<char>(random() % 256);
        texts.push_back(text);
        // One value throughout puts the whole count on a single pair. At 70000 bytes and two
        // looks, 0xFF must add up to 140000, more than 16 bits can hold.
        texts.push_back(std::string(size, '\xFF'));
        std::string runs(size, ' ');
        // Breaks the run of spaces at gaps of 1 to 70 bytes, so runs start and stop at varying
        // places in a block.
        for (std::size_t at = 0; at < size; at += 1 + random() % 70)
            runs[at] = "=\f\r\n\x80"[random() % 5];
        texts.push_back(runs);
    }
    for (const std::string& text : texts) {
        // The counting adds to what the counters hold, so they are cleared for each text, but not
        // between the two looks below.
        std::fill(even.begin(), even.end(), 0);
        std::fill(odd.begin(), odd.end(), 0);
        std::fill(single.begin(), single.end(), 0);
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        // With only the line ends placed, most texts hold an unplaced byte early on. The count
        // must still take in the whole text, as it does when nothing is found.
        for (const TPlacedBytes& placed : {AllPlaced(), LineEndsPlaced()}) {
            const TSurvey got = SurveyAndCountWith(surveyPath, bytes, text.size(), placed, counters);
            QVERIFY2(got == Plain(text, placed), qPrintable(QStringLiteral("%1 bytes").arg(text.size())));
        }
        std::array<std::uint64_t, 256> counted{}, expected{};
        for (std::size_t p = 0; p < 65536; ++p) {
            // A pair counts once for its low and once for its high byte: one of 0x0D41 adds one to
            // 0x41 and one to 0x0D. Which byte of the pair came first in the text makes no
            // difference to the sum.
            counted[p & 0xFF] += even[p] + odd[p];
            counted[p >> 8] += even[p] + odd[p];
        }
        // Adds the bytes counted outside a pair; a text of one byte has no pair to be in.
        for (std::size_t b = 0; b < 256; ++b)
            counted[b] += single[b];
        for (const unsigned char b : text)
            expected[b] += 2; // counted once by each of the two looks
        QVERIFY2(counted == expected, qPrintable(QStringLiteral("%1 bytes").arg(text.size())));
    }
}

void TestByteSurvey::formFeedOrNulFoundWhereverItIs_data()
{
    QTest::addColumn<int>("path");
    QTest::newRow("a byte at a time") << static_cast<int>(TSurveyPath::Plain);
    QTest::newRow("32 bytes at a time") << static_cast<int>(TSurveyPath::Avx2);
    QTest::newRow("64 bytes at a time") << static_cast<int>(TSurveyPath::Avx512);
}

// The first of either, alone or after the other, at every place of texts
// around the block sizes, among bytes of every other value.
void TestByteSurvey::formFeedOrNulFoundWhereverItIs()
{
    QFETCH(int, path);
    const auto surveyPath = static_cast<TSurveyPath>(path);
    if (!SurveyPathAvailable(surveyPath))
        QSKIP("this processor lacks the instructions");
    for (const std::size_t size : {0, 1, 31, 32, 33, 63, 64, 65, 128, 130}) {
        std::string text(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // 37 and 255 share no factor, so the values run through 1 to 255 without repeating
            // before place 255.
            const auto b = static_cast<unsigned char>(1 + i * 37 % 255); // never a NUL
            // A form feed among the filling bytes would be found before the marked place, so 0xFF
            // stands in for it.
            text[i] = static_cast<char>(b == '\f' ? 0xFF : b);
        }
        // With neither byte there, the answer is the size, which for an empty text is 0.
        QCOMPARE(FindFormFeedOrNulWith(surveyPath, text.data(), size), size);
        for (std::size_t at = 0; at < size; ++at) {
            for (const char found : {'\f', '\0'}) {
                std::string marked = text;
                marked[at] = found;
                // The other byte follows at once, so a search for only one of the two would be a
                // place off. With the form feed at 31 and the NUL at 32 the answer must be 31,
                // though a block edge lies between them.
                if (at + 1 < size)
                    marked[at + 1] = found == '\f' ? '\0' : '\f';
                QCOMPARE(FindFormFeedOrNulWith(surveyPath, marked.data(), size), at);
            }
        }
    }
}

// These tests call functions on bytes in memory and need no event loop, so no application object
// is created.
QTEST_APPLESS_MAIN(TestByteSurvey)
#include "tst_bytesurvey.moc"
