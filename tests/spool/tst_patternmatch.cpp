// Matching a pattern in a run of bytes, with no document: the two-way
// matcher alone and the pattern's fast scan that hands over to it, both
// against a byte-by-byte reference, first and last match, from every start,
// with case counting and without regard to case in every code page. The
// patterns are the ones that defeat naive matchers: periodic, overlapping
// themselves, and "aaa…aba…aaa" over a long run of "a", which must finish
// in time linear in the text.

#include "bytefold.h"
#include "bytepattern.h"
#include "codepage.h"
#include "twowaymatcher.h"
#include "../referencesearch.h"

#include <QtTest>

#include <random>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t npos = std::string_view::npos;

std::string Folded(std::string_view bytes, const TByteFold* fold)
{
    std::string out(bytes);
    if (fold)
        for (char& c : out)
            c = static_cast<char>((*fold)[static_cast<unsigned char>(c)]);
    return out;
}

// Every answer of both matchers against the reference: the first match from
// every start, and the last match in every prefix of the text.
void CheckAll(const std::string& text, const std::string& pattern, const TByteFold* fold)
{
    const TTwoWayMatcher twoWay(Folded(pattern, fold), fold);
    const TBytePattern fast(pattern, fold);
    for (std::size_t from = 0; from <= text.size(); ++from) {
        const std::size_t expected = ReferenceFirstMatch(text, pattern, fold, from);
        if (twoWay.FindFirst(text, from) != expected || fast.FindFirst(text, from) != expected)
            QFAIL(qPrintable(QStringLiteral("first match from %1: two-way %2, fast %3, expected %4")
                                 .arg(from)
                                 .arg(qint64(twoWay.FindFirst(text, from)))
                                 .arg(qint64(fast.FindFirst(text, from)))
                                 .arg(qint64(expected))));
    }
    for (std::size_t size = 0; size <= text.size(); ++size) {
        const std::string_view prefix(text.data(), size);
        const std::size_t expected = ReferenceLastMatch(prefix, pattern, fold);
        if (twoWay.FindLast(prefix) != expected || fast.FindLast(prefix) != expected)
            QFAIL(qPrintable(QStringLiteral("last match in %1 bytes: two-way %2, fast %3, expected %4")
                                 .arg(size)
                                 .arg(qint64(twoWay.FindLast(prefix)))
                                 .arg(qint64(fast.FindLast(prefix)))
                                 .arg(qint64(expected))));
    }
}

std::string Repeat(std::string_view unit, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

} // namespace

class TestPatternMatch : public QObject {
    Q_OBJECT

private slots:
    void answersAsTheReference_data();
    void answersAsTheReference();
    void randomTextsAsTheReference();
    void ignoresCaseInEveryCodePage_data();
    void ignoresCaseInEveryCodePage();
    void worstCaseIsLinear_data();
    void worstCaseIsLinear();
};

void TestPatternMatch::answersAsTheReference_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    const auto bytes = [](const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); };
    const std::string as(40, 'a');
    QTest::newRow("one byte") << QByteArray("xaxbxa") << QByteArray("a");
    QTest::newRow("periodic") << bytes(Repeat("ab", 30)) << QByteArray("ababab");
    QTest::newRow("periodic, broken") << bytes(Repeat("ab", 12) + "b" + Repeat("ab", 12)) << QByteArray("abababa");
    QTest::newRow("overlapping itself") << bytes(Repeat("aab", 15)) << QByteArray("aabaabaa");
    QTest::newRow("critical factor at the end") << bytes(Repeat("abaab", 10) + "abaabaab")
                                                << QByteArray("abaabaab");
    QTest::newRow("run of one byte") << bytes(as) << QByteArray(12, 'a');
    QTest::newRow("run then another byte") << bytes(as + "b" + as) << bytes(std::string(8, 'a') + "b");
    QTest::newRow("another byte then a run") << bytes(as + "b" + as) << bytes("b" + std::string(8, 'a'));
    QTest::newRow("the worst case") << bytes(as + as + std::string(10, 'a') + "b" + std::string(10, 'a') + as)
                                    << bytes(std::string(10, 'a') + "b" + std::string(10, 'a'));
    QTest::newRow("the worst case, no match") << bytes(as + as) << bytes(std::string(10, 'a') + "b" + std::string(10, 'a'));
    QTest::newRow("longer than 16 bytes") << bytes(Repeat("abcabcabd", 8)) << QByteArray("abcabdabcabcabd");
    QTest::newRow("longer than the text") << QByteArray("abc") << QByteArray("abcd");
    QTest::newRow("empty pattern") << QByteArray("abc") << QByteArray();
    QTest::newRow("high bytes") << QByteArray("\xff\xfe\xff\xfe\xff\x00\xff\xfe", 8) << QByteArray("\xfe\xff", 2);
}

void TestPatternMatch::answersAsTheReference()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    CheckAll(text.toStdString(), pattern.toStdString(), nullptr);
    CheckAll(text.toStdString(), pattern.toStdString(), &Cp1252Fold());
}

void TestPatternMatch::randomTextsAsTheReference()
{
    // Small alphabets make repetitions, and patterns cut from the text match.
    std::mt19937 random(21);
    for (int round = 0; round < 300; ++round) {
        const std::string alphabet = round % 3 == 0 ? "ab" : round % 3 == 1 ? "aab" : "abcA";
        std::string text(20 + random() % 120, 'a');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        const std::size_t length = 1 + random() % 24;
        const std::size_t at = random() % text.size();
        std::string pattern = text.substr(at, length);
        if (random() % 4 == 0)
            pattern[random() % pattern.size()] = 'b';
        CheckAll(text, pattern, random() % 2 ? &Cp1252Fold() : nullptr);
        if (QTest::currentTestFailed()) {
            qWarning("text \"%s\", pattern \"%s\"", text.c_str(), pattern.c_str());
            return;
        }
    }
}

void TestPatternMatch::ignoresCaseInEveryCodePage_data()
{
    QTest::addColumn<int>("codePage");
    for (const TCodePageId id : TCodePage::All())
        QTest::newRow(TCodePage::Get(id).Name()) << int(id);
}

void TestPatternMatch::ignoresCaseInEveryCodePage()
{
    QFETCH(int, codePage);
    const TByteFold& fold = TCodePage::Get(static_cast<TCodePageId>(codePage)).FoldTable();
    // The bytes that have another case in this code page, and both forms of each.
    std::string letters;
    for (int b = 0; b < 256; ++b)
        if (fold[static_cast<std::size_t>(b)] != b)
            letters += {static_cast<char>(b), static_cast<char>(fold[static_cast<std::size_t>(b)])};
    QVERIFY(letters.size() >= 2 * 26);
    std::mt19937 random(static_cast<unsigned>(codePage) + 1);
    for (int round = 0; round < 60; ++round) {
        // Few distinct letters, in both cases, so that matches repeat and overlap.
        const std::size_t pair = 2 * (random() % (letters.size() / 2));
        const std::string pick = letters.substr(pair, 2) + letters.substr((pair + 2) % letters.size(), 2);
        std::string text(30 + random() % 100, ' ');
        for (char& c : text)
            c = pick[random() % pick.size()];
        std::string pattern = text.substr(random() % text.size(), 1 + random() % 20);
        // The pattern typed in the other case, here and there.
        for (char& c : pattern)
            if (random() % 2)
                c = pick[(pick.find(c) ^ 1u) % pick.size()];
        CheckAll(text, pattern, &fold);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestPatternMatch::worstCaseIsLinear_data()
{
    QTest::addColumn<bool>("matchCase");
    QTest::newRow("case counts") << true;
    QTest::newRow("case ignored") << false;
}

void TestPatternMatch::worstCaseIsLinear()
{
    // 16383 "A", one "B", 16383 "A" over 8 MB of "A": a matcher that
    // compares each candidate in full does 10^11 comparisons, minutes of
    // work; a linear one a few tens of milliseconds.
    QFETCH(bool, matchCase);
    const TByteFold* fold = matchCase ? nullptr : &Cp1252Fold();
    const std::string half(16383, 'A');
    const std::string pattern = half + "B" + half;
    std::string text(8 << 20, 'A');
    const TBytePattern fast(pattern, fold);
    QCOMPARE(fast.FindFirst(text), npos);
    QCOMPARE(fast.FindLast(text), npos);
    // A match in the middle is still found, from either end, in the other case too.
    const std::size_t middle = text.size() / 2 + 7;
    text[middle + half.size()] = matchCase ? 'B' : 'b';
    QCOMPARE(fast.FindFirst(text), middle);
    QCOMPARE(fast.FindLast(text), middle);
    QCOMPARE(fast.FindFirst(text, middle + 1), npos);
    // The "B" off centre: another factorization of the pattern.
    const TBytePattern offCentre(std::string(5000, 'A') + "B" + std::string(30000, 'A'), fold);
    QCOMPARE(offCentre.FindFirst(text), middle + half.size() - 5000);
    QCOMPARE(offCentre.FindLast(text), middle + half.size() - 5000);
}

QTEST_APPLESS_MAIN(TestPatternMatch)
#include "tst_patternmatch.moc"
