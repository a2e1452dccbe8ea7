// Splitting large texts fast: the splitter that reads 64 bytes at a time and
// may be fed a text in pieces, the table of lines that keeps each line's last
// byte, and the array whose front can be erased for free.

#include "errors.h"
#include "linescan.h"
#include "podarray.h"
#include "stringlist.h"
#include "../referencelines.h"
#include "../testbytes.h"

#include <QtTest>

#include <stdexcept>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> ReferenceLines(std::string_view text)
{
    const std::vector<std::string_view> views = ReferenceLineViews(text);
    return {views.begin(), views.end()};
}

using TLines = std::vector<std::pair<std::string, char>>; // each line with its last byte

// The lines of `text` by the rule, each with its last byte (0 when empty).
TLines Expected(std::string_view text)
{
    TLines lines;
    for (std::string& line : ReferenceLines(text)) {
        const char last = line.empty() ? '\0' : line.back();
        lines.emplace_back(std::move(line), last);
    }
    return lines;
}

// Splits `text` feeding it in pieces that end at `cuts`.
TLines SplitInPieces(const std::string& text, const std::vector<std::size_t>& cuts)
{
    TPodArray<TLineSpan> spans;
    TLineSplitter splitter(text.data(), spans);
    for (std::size_t cut : cuts)
        splitter.Feed(cut);
    splitter.Finish(text.size());
    TLines lines;
    for (const TLineSpan& s : spans)
        lines.emplace_back(text.substr(s.pos, s.Len()), s.Last());
    return lines;
}

// A text of lines of every length around the 64-byte blocks, with every kind
// of line end, form feeds, and a line end on both sides of each block edge.
std::string BlockEdgeText()
{
    std::string text;
    const char* ends[] = {"\r\n", "\n", "\r", "\n\r", "\f\r\n"};
    for (int len = 0; len < 75; ++len) {
        text.append(static_cast<std::size_t>(len), static_cast<char>('a' + len % 26));
        text += ends[len % 5];
    }
    return text;
}

// Mostly letters, so that lines have some length; with `withNul`, now and
// then a NUL that ends the text.
std::string PseudoRandomText(std::size_t size, unsigned seed, bool withNul)
{
    const char special[] = {'\r', '\n', '\r', '\n', '\f', 'x', ' ', '\xe8'};
    std::string text;
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        const std::size_t k = (state >> 24) % 24;
        if (withNul && (state >> 8) % 997 == 0)
            text.push_back('\0');
        else
            text.push_back(k < sizeof special ? special[k] : 'a');
    }
    return text;
}

} // namespace

class TestLineSplitter : public QObject {
    Q_OBJECT

private slots:
    void agreesWithTheRuleWhateverThePieces_data();
    void agreesWithTheRuleWhateverThePieces();
    void longRandomTextsInRandomPieces();
    void lastByteFollowsEveryEdit();
    void readTextTakesPiecesAndLeavesListAloneOnFailure();
    void readTextStopsAtShortRead();
    void deletingTheFirstLineKeepsTheRest();
    void podArrayFrontGapSurvivesCopyMoveAndGrowth();
};

void TestLineSplitter::agreesWithTheRuleWhateverThePieces_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no line end") << QByteArray("abc");
    QTest::newRow("crlf only") << QByteArray("\r\n");
    QTest::newRow("lf cr") << QByteArray("a\n\rb");
    QTest::newRow("cr cr lf") << QByteArray("a\r\r\nb\r");
    QTest::newRow("block edges") << QByteArray::fromStdString(BlockEdgeText());
    QTest::newRow("crlf astride block edge") << QByteArray(std::string(63, 'x').append("\r\nyz").c_str());
    QTest::newRow("cr ends block, lf starts next")
        << QByteArray(std::string(63, 'x').append("\r\n").append(std::string(63, 'y')).append("\r\n").c_str());
    QTest::newRow("nul after cr at block edge") << QByteArray(std::string(63, 'x').append("\r").c_str(), 64)
                                                         .append('\0')
                                                         .append("tail\r\n");
    QTest::newRow("nul in second block mid line")
        << QByteArray(std::string(100, 'x').c_str(), 100).append('\0').append("after\n");
    QTest::newRow("nul right after crlf") << QByteArray("ab\r\n", 4).append('\0').append("cd");
    QTest::newRow("nul first") << QByteArray("\0ab\n", 4);
    QTest::newRow("text ends in cr") << QByteArray(std::string(130, 'q').append("\r").c_str());
}

// A file arrives piece by piece; wherever a piece ends (inside a CR LF, on a
// block edge, just before a NUL) the lines are those of the whole text.
void TestLineSplitter::agreesWithTheRuleWhateverThePieces()
{
    QFETCH(QByteArray, text);
    const std::string bytes = Bytes(text);
    const TLines expected = Expected(bytes);
    QVERIFY(SplitInPieces(bytes, {}) == expected);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut)
        QVERIFY2(SplitInPieces(bytes, {cut}) == expected, qPrintable(QString("piece ends at %1").arg(cut)));
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut)
        everyByte.push_back(cut);
    QVERIFY(SplitInPieces(bytes, everyByte) == expected);
}

void TestLineSplitter::longRandomTextsInRandomPieces()
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const std::string text = PseudoRandomText(3000 + seed * 37, seed, seed % 4 == 0);
        std::vector<std::size_t> cuts;
        for (std::size_t at = seed; at < text.size(); at += 1 + (at * 7919 + seed) % 700)
            cuts.push_back(at);
        QVERIFY(SplitInPieces(text, cuts) == Expected(text));
    }
}

void TestLineSplitter::lastByteFollowsEveryEdit()
{
    TStringList list;
    list.SetText(std::string_view("a\f\r\n\r\nxy\f", 9));
    QCOMPARE(list.Last(0), '\f');
    QCOMPARE(list.Last(1), '\0');
    QCOMPARE(list.Last(2), '\f');
    list.SetStrings(0, "page");
    list.Insert(1, "\f");
    list.Add("");
    list.Delete(3);
    QCOMPARE(list.ToVector(), (std::vector<std::string>{"page", "\f", "", ""}));
    const char expected[] = {'e', '\f', '\0', '\0'};
    for (int i = 0; i < list.Count(); ++i)
        QCOMPARE(list.Last(i), expected[i]);
    const TStringList copy = list;
    QCOMPARE(copy.Last(1), '\f');
    QVERIFY_THROWS_EXCEPTION(EListError, list.Last(4));
}

void TestLineSplitter::readTextTakesPiecesAndLeavesListAloneOnFailure()
{
    const std::string text = PseudoRandomText(600 * 1024, 7, false);
    std::size_t offered = 0;
    int reads = 0;
    auto reader = [&](char* into, std::size_t count) {
        ++reads;
        std::memcpy(into, text.data() + offered, count);
        offered += count;
        return count;
    };
    TStringList list;
    list.ReadText(text.size(), reader);
    QVERIFY(reads > 1);
    QCOMPARE(list.ToVector(), ReferenceLines(text));

    TStringList kept{"kept", "lines"};
    offered = 0;
    auto failing = [&](char* into, std::size_t count) -> std::size_t {
        if (offered > 0)
            throw std::runtime_error("disk gone");
        return reader(into, count);
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, kept.ReadText(text.size(), failing));
    QCOMPARE(kept.ToVector(), (std::vector<std::string>{"kept", "lines"}));
}

// A file that shrinks while it is read gives the lines of what was there.
void TestLineSplitter::readTextStopsAtShortRead()
{
    const std::string text = "one\r\ntwo\r\nthr";
    TStringList list;
    list.ReadText(1000, [&](char* into, std::size_t) {
        std::memcpy(into, text.data(), text.size());
        return text.size();
    });
    QCOMPARE(list.ToVector(), (std::vector<std::string>{"one", "two", "thr"}));
}

void TestLineSplitter::deletingTheFirstLineKeepsTheRest()
{
    TStringList list;
    std::vector<std::string> expected;
    for (int i = 0; i < 1000; ++i) {
        expected.push_back("line " + std::to_string(i));
        list.Add(expected.back());
    }
    // Deleting from the front again and again, past the point where the
    // freed room is given back, interleaved with other edits.
    for (int i = 0; i < 700; ++i) {
        list.Delete(0);
        expected.erase(expected.begin());
        if (i % 100 == 0) {
            list.Insert(1, "inserted");
            expected.insert(expected.begin() + 1, "inserted");
            list.Add("added");
            expected.push_back("added");
        }
    }
    QCOMPARE(list.ToVector(), expected);
    QCOMPARE(list.Last(0), expected.front().back());
    while (list.Count() > 0)
        list.Delete(0);
    list.Add("again");
    QCOMPARE(list.ToVector(), std::vector<std::string>{"again"});
}

void TestLineSplitter::podArrayFrontGapSurvivesCopyMoveAndGrowth()
{
    TPodArray<int> a;
    for (int i = 0; i < 10; ++i)
        a.PushBack(i);
    a.Erase(0, 3);
    TPodArray<int> copy = a;
    TPodArray<int> moved = std::move(a);
    QCOMPARE(a.Size(), std::size_t{0});
    a.PushBack(42); // the moved-from array is usable again
    QCOMPARE(a.Size(), std::size_t{1});
    QCOMPARE(a[0], 42);
    for (int i = 10; i < 5000; ++i)
        moved.PushBack(i);
    moved.Erase(2);
    for (const TPodArray<int>* array : {&copy, &moved}) {
        QCOMPARE((*array)[0], 3);
        QCOMPARE((*array)[1], 4);
    }
    QCOMPARE(copy.Size(), std::size_t{7});
    QCOMPARE(moved.Size(), std::size_t{4996});
    QCOMPARE(moved[2], 6);
    QCOMPARE(moved[4995], 4999);
}

QTEST_APPLESS_MAIN(TestLineSplitter)
#include "tst_linesplitter.moc"
