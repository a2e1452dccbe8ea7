// Finding text in a spool, with no widget: every answer against a search of
// the lines by the rules, byte by byte, in documents read from files and
// held in memory; what a match may take in; case without regard to case; a
// file that changes; a search that is cancelled.

#include "bytefold.h"
#include "bytepattern.h"
#include "bytesource.h"
#include "spooldocument.h"
#include "spoolreaders.h"
#include "spoolsearch.h"
#include "stringlist.h"
#include "textspoolfiles.h"
#include "../referencesearch.h"
#include "../testbytes.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using TOutcome = TSearchResult::TOutcome;

// Lines of filler from a small alphabet, pages of every length (a few of
// thousands of lines, past the index's line marks), every kind of line end,
// form feeds inside lines, and a few long lines.
std::string FillerText(std::mt19937& random, std::size_t size)
{
    // LF CR is two line ends, not one: the CR after it closes an empty line. Ends can also join
    // across an empty line, a CR followed by LF becoming a single CR LF, so the lines in the text
    // may be fewer than the turns of the loop.
    const char* ends[] = {"\r\n", "\n", "\r", "\n\r"};
    std::string text;
    std::size_t pageLeft = 0;
    // The size is a minimum: the last line is added whole, and a long one can overshoot by some
    // 120000 bytes.
    while (text.size() < size) {
        if (pageLeft == 0)
            pageLeft = random() % 10 == 0 ? 5000 : 1 + random() % 70;
        const unsigned kind = random() % 100;
        // Of 100 kinds, 5 give an empty line, 92 a line of 0 to 139 bytes and 3 a line of 20000 to
        // 119999 bytes.
        const std::size_t len = kind < 5 ? 0 : kind < 97 ? random() % 140 : 20000 + random() % 100000;
        for (std::size_t i = 0; i < len; ++i)
            text.push_back("xy .-"[random() % 5]);
        // The offset is below len, so the form feed stays inside the line just added. At offset 0
        // it replaces the last byte and so ends the page early, whatever pageLeft says.
        if (len && random() % 11 == 0)
            text[text.size() - 1 - random() % len] = '\f';
        // pageLeft is at least 1 here, since the top of the loop refills it at 0, so the unsigned
        // count cannot wrap round.
        if (--pageLeft == 0)
            text.push_back('\f');
        text += ends[random() % 4];
    }
    return text;
}

// A document that reads `text` from a ".txt" file, its index built by a worker.
class TSpoolFiles {
public:
    // With index false the document comes back with nobody building its index, which the test of
    // waiting needs.
    std::shared_ptr<TSpoolDocument> Open(const std::string& text, bool index = true)
    {
        auto document = m_files.Open(text);
        if (document && index)
            document->StartIndexing();
        return document;
    }
    QString Path() const { return m_files.LastPath(); }

private:
    TTextSpoolFiles m_files;
};

// The lines are split by the reference's own rules, so a document in memory can be held to the
// same answers as one read from a file with the same text.
std::shared_ptr<TSpoolDocument> ListDocument(const std::string& text)
{
    TStringList lines;
    for (std::string_view line : ReferenceLineViews(text))
        lines.Add(line);
    return TSpoolDocument::FromLines(lines);
}

// Runs on the calling thread with a flag that nobody sets, so the result is complete when this
// returns.
TSearchResult Search(const TSpoolDocument& document, const TSearchRequest& request)
{
    std::atomic<bool> cancel{false};
    return SearchSpool(document, request, cancel);
}

// With no fold, bytes must match exactly. The fold is passed on as a pointer, so the table must
// outlive the search. The wrap field keeps its default, and
// oneByteFromTheStartIsTheFirstOccurrence relies on that default to go round the end of the text.
TSearchRequest Request(const std::string& pattern, TTextPos from = {},
                       TSearchDirection direction = TSearchDirection::Forward, const TByteFold* fold = nullptr)
{
    TSearchRequest request;
    request.pattern = pattern;
    request.from = from;
    request.direction = direction;
    request.fold = fold;
    return request;
}

} // namespace

class TestSpoolSearch : public QObject {
    Q_OBJECT

private slots:
    void foldTableOfCodePage1252_data();
    void foldTableOfCodePage1252();
    void patternFindsFirstMatch_data();
    void patternFindsFirstMatch();
    void answersAsTheReference_data();
    void answersAsTheReference();
    void whatAMatchMayTakeIn_data();
    void whatAMatchMayTakeIn();
    void oneByteFromTheStartIsTheFirstOccurrence();
    void searchWaitsForTheIndex();
    void changedFileFails();
    void cancelStopsTheWorkerAtOnce();

private:
    TSpoolFiles m_files;
};

void TestSpoolSearch::foldTableOfCodePage1252_data()
{
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("lower");
    QTest::addColumn<bool>("pair");
    QTest::newRow("A a") << int('A') << int('a') << true;
    QTest::newRow("Z z") << int('Z') << int('z') << true;
    QTest::newRow("À à") << 0xC0 << 0xE0 << true;
    QTest::newRow("Ù ù") << 0xD9 << 0xF9 << true;
    // The distance between the cases is not constant: 0x10 for this pair, 0x20 for the accented
    // letters above and 0x60 for the pair 9F, FF. Flipping one bit would not fold them all.
    QTest::newRow("Š š") << 0x8A << 0x9A << true;
    QTest::newRow("Œ œ") << 0x8C << 0x9C << true;
    QTest::newRow("Ž ž") << 0x8E << 0x9E << true;
    QTest::newRow("Ÿ ÿ") << 0x9F << 0xFF << true;
    // These two are 0x20 apart, just as letter pairs are, and must still stay distinct; so must
    // the two punctuation rows at the end.
    QTest::newRow("× ÷ are not letters") << 0xD7 << 0xF7 << false;
    // With both columns equal the pair check holds by itself. What this row tests is the second
    // check, that the byte folds to itself.
    QTest::newRow("ß has no capital here") << 0xDF << 0xDF << true;
    QTest::newRow("µ stays") << 0xB5 << 0xB5 << true;
    QTest::newRow("@ `") << int('@') << int('`') << false;
    QTest::newRow("[ {") << int('[') << int('{') << false;
}

void TestSpoolSearch::foldTableOfCodePage1252()
{
    QFETCH(int, upper);
    QFETCH(int, lower);
    QFETCH(bool, pair);
    const TByteFold& fold = Cp1252Fold();
    QCOMPARE(fold[static_cast<std::size_t>(upper)] == fold[static_cast<std::size_t>(lower)], pair);
    // Folding goes towards the small letter, so a small letter must come out unchanged.
    QCOMPARE(int(fold[static_cast<std::size_t>(lower)]), lower);
    // Folding twice changes nothing, and no two letters of different pairs meet.
    for (int b = 0; b < 256; ++b)
        QCOMPARE(fold[fold[static_cast<std::size_t>(b)]], fold[static_cast<std::size_t>(b)]);
}

void TestSpoolSearch::patternFindsFirstMatch_data()
{
    QTest::addColumn<QByteArray>("haystack");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("expected");
    const QByteArray filler(100, '.');
    QTest::newRow("one byte") << QByteArray("abc") << QByteArray("c") << true << 0 << 2;
    // The match covers bytes 100 to 102, the very last of 103, so a search that stops one place
    // early misses it.
    QTest::newRow("last byte of the haystack") << filler + "xyz" << QByteArray("xyz") << true << 0 << 100;
    QTest::newRow("one byte short") << filler + "xy" << QByteArray("xyz") << true << 0 << -1;
    // At 100 the x and the z agree and only the middle byte differs. The true match follows four
    // bytes later, at 104.
    QTest::newRow("first and last bytes only") << filler + "xaz xyz" << QByteArray("xyz") << true << 0 << 104;
    QTest::newRow("from after a match") << QByteArray("abab") << QByteArray("ab") << true << 1 << 2;
    // 100 filler bytes, five letters and a space give 106. That counts one byte per letter, as the
    // text is converted before the search; in UTF-8 the accented letter would make it 107.
    QTest::newRow("case counts") << filler + "Città CITTÀ" << QByteArray("CITTÀ") << true << 0 << 106;
    QTest::newRow("case ignored, accents too") << filler + "cITTà" << QByteArray("CittÀ") << false << 0 << 100;
    // The try at 0 fails on its third byte, and the match at 1 overlaps the bytes already
    // compared. Skipping past them would lose it.
    QTest::newRow("overlapping") << QByteArray("aaab") << QByteArray("aab") << true << 0 << 1;
    QTest::newRow("empty pattern") << QByteArray("abc") << QByteArray() << true << 0 << -1;
}

void TestSpoolSearch::patternFindsFirstMatch()
{
    QFETCH(QByteArray, haystack);
    QFETCH(QByteArray, pattern);
    QFETCH(bool, matchCase);
    QFETCH(int, from);
    QFETCH(int, expected);
    // The source is UTF-8, while the fold table works on single bytes. Latin-1 and code page 1252
    // agree on the accented letters used here.
    const std::string latin1 = QString::fromUtf8(haystack).toLatin1().toStdString();
    const std::string needle = QString::fromUtf8(pattern).toLatin1().toStdString();
    const TBytePattern p(needle, matchCase ? nullptr : &Cp1252Fold());
    const std::size_t found = p.FindFirst(latin1, static_cast<std::size_t>(from));
    QCOMPARE(found == TBytePattern::npos ? -1 : static_cast<int>(found), expected);
}

void TestSpoolSearch::answersAsTheReference_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<bool>("inMemory");
    for (unsigned seed = 1; seed <= 4; ++seed) {
        QTest::addRow("file, seed %u", seed) << seed << false;
        QTest::addRow("lines, seed %u", seed) << seed << true;
    }
}

void TestSpoolSearch::answersAsTheReference()
{
    QFETCH(unsigned, seed);
    QFETCH(bool, inMemory);
    // The generator is seeded from the row alone, so a failing row fails again with the same text,
    // places and requests.
    std::mt19937 random(seed);
    std::string text = FillerText(random, inMemory ? 200000 : 800000);
    // Rare words, a few of them on either side of the boundaries of the
    // pieces the search reads.
    const std::vector<std::string> words = {"Città", "CITTÀ", "Perché", "zq", "q"};
    std::vector<std::size_t> places;
    for (int i = 0; i < 6; ++i)
        places.push_back(random() % text.size());
    // Places fall 0 to 4 bytes before each multiple of 262144. A six-byte word put 3 bytes before
    // the boundary has half its letters on each side, and a search that looks at each piece alone
    // would miss it.
    for (std::size_t edge = 256 * 1024; edge < text.size(); edge += 256 * 1024)
        places.push_back(edge - random() % 5);
    for (std::size_t at : places) {
        const std::string word = QString::fromUtf8(words[random() % words.size()]).toLatin1().toStdString();
        // A word may overwrite a line end or a form feed and so change lines and pages. The
        // reference lines must therefore be worked out after this loop. Near the end fewer bytes
        // are replaced than inserted, and the text grows.
        text.replace(at, std::min(word.size(), text.size() - at), word);
    }
    // Nothing after a NUL belongs to the text.
    if (seed % 2 == 0)
        text += std::string(1, '\0') + "zq q zq";

    const auto document = inMemory ? ListDocument(text) : m_files.Open(text);
    const std::vector<TRefLine> lines = ReferenceLines(text);
    // Some of these are in no planted word as written: "città" and "perch" match those only when
    // case is ignored. Others are common in the filler, or hold a form feed, which matches only
    // inside a line.
    const std::vector<std::string> patterns = {"zq", "q", "città", "CITTÀ", "perch", ". -", "x\fy", "\f"};
    for (const std::string& utf8 : patterns) {
        const std::string pattern = QString::fromUtf8(utf8).toLatin1().toStdString();
        for (const TByteFold* fold : {static_cast<const TByteFold*>(nullptr), &Cp1252Fold()}) {
            const std::vector<TTextPos> matches = ReferenceMatches(lines, pattern, fold);
            for (int trial = 0; trial < 10; ++trial) {
                // Even trials go forward and odd ones backward. Trials 0 and 1 keep the start of
                // the text as their position, so trial 1 has nothing before it and must wrap to
                // find anything. Trials 0, 3, 6 and 9 do not wrap.
                TSearchRequest request = Request(pattern, {}, trial % 2 ? TSearchDirection::Backward
                                                                        : TSearchDirection::Forward, fold);
                request.wrap = trial % 3 != 0;
                if (trial >= 2) {
                    // From a match, from just after one, or from anywhere.
                    const std::uint64_t line = random() % (lines.size() + 1);
                    // The line may be one past the last, and the column may lie beyond the end of
                    // its line. Both are positions a search must accept.
                    request.from = {line, random() % 160};
                    if (!matches.empty() && trial % 4 == 0) {
                        request.from = matches[random() % matches.size()];
                        // Only trials 4 and 8 get here, both forward. Trial 4 starts on a match
                        // and must return that one; trial 8 starts one byte later and must move
                        // on.
                        request.from.col += trial % 8 == 0 ? 1 : 0;
                    }
                }
                // The answer is empty when nothing matches; otherwise it holds the position and
                // whether the search had to wrap to reach it.
                const auto expected = ReferenceAnswer(matches, request);
                const TSearchResult got = Search(*document, request);
                const QByteArray what = QStringLiteral("pattern \"%1\"%2, %3 from line %4 column %5%6")
                                            .arg(QString::fromUtf8(utf8), fold ? " (any case)" : "",
                                                 trial % 2 ? "backward" : "forward")
                                            .arg(request.from.line)
                                            .arg(request.from.col)
                                            .arg(request.wrap ? ", wrapping" : "")
                                            .toUtf8();
                if (!expected) {
                    QVERIFY2(got.outcome == TOutcome::NotFound, what.constData());
                    continue;
                }
                QVERIFY2(got.outcome == TOutcome::Found, what.constData());
                const TRefLine& line = lines[expected->first.line];
                QVERIFY2(got.hit.line == expected->first.line && got.hit.col == expected->first.col, what.constData());
                // The match positions hold only line and column, so the page and the row within it
                // are taken from the reference's line.
                QVERIFY2(got.hit.page == line.page && got.hit.row == line.row, what.constData());
                QVERIFY2(got.hit.wrapped == expected->second, what.constData());
                QCOMPARE(got.hit.length, pattern.size());
            }
        }
    }
}

void TestSpoolSearch::whatAMatchMayTakeIn_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    // Pages count from 1, rows and columns from 0. Page 0 therefore stands for a search that must
    // find nothing.
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::newRow("a form feed inside a line is a character") << QByteArray("ab\fcd\r\n") << QByteArray("b\fc") << 1
                                                               << 0 << 1;
    // The bytes of the pattern do stand in the file, but a form feed that is the last byte of its
    // line ends the page and is no part of the line's text.
    QTest::newRow("the form feed that ends a page is not")
        << QByteArray("ab\f\r\ncd\f\r\n") << QByteArray("b\f") << 0 << 0 << 0;
    QTest::newRow("nor at the end of the text") << QByteArray("ab\f") << QByteArray("b\f") << 0 << 0 << 0;
    QTest::newRow("a page's last line, its form feed left out")
        << QByteArray("a\r\nxy\f\r\nz") << QByteArray("xy") << 1 << 1 << 0;
    QTest::newRow("no match across a line end") << QByteArray("ab\r\ncd") << QByteArray("bc") << 0 << 0 << 0;
    QTest::newRow("a pattern with a line end matches nothing")
        << QByteArray("ab\r\ncd") << QByteArray("b\r\nc") << 0 << 0 << 0;
    // The lines are a, b, an empty one between LF and CR, and c with its form feed, which ends
    // page 1. Then d is row 0 of page 2 and e is row 1.
    QTest::newRow("lone CR and LF CR line ends") << QByteArray("a\rb\n\rc\f\rd\r\ne") << QByteArray("e") << 2 << 1
                                                 << 0;
    // LF ends row 0 and CR ends row 1, both empty, so the word is on row 2. Taking the two as one
    // line end would give row 1.
    QTest::newRow("a text that starts with LF, then CR") << QByteArray("\n\rTOT") << QByteArray("TOT") << 1 << 2 << 0;
    QTest::newRow("nothing after the NUL") << QByteArray("ab\0cd", 5) << QByteArray("c") << 0 << 0 << 0;
}

void TestSpoolSearch::whatAMatchMayTakeIn()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(int, page);
    QFETCH(int, row);
    QFETCH(int, col);
    // Each row runs against a file and then against lines in memory, and both must give the same
    // place.
    for (const bool inMemory : {false, true}) {
        const auto document = inMemory ? ListDocument(Bytes(text)) : m_files.Open(Bytes(text));
        const TSearchResult got = Search(*document, Request(Bytes(pattern)));
        if (page == 0) {
            QVERIFY(got.outcome == TOutcome::NotFound);
            // The row and column of such a table row are never compared.
            continue;
        }
        QVERIFY(got.outcome == TOutcome::Found);
        QCOMPARE(got.hit.page, std::uint64_t(page));
        QCOMPARE(got.hit.row, std::uint64_t(row));
        QCOMPARE(got.hit.col, std::uint64_t(col));
    }
}

void TestSpoolSearch::oneByteFromTheStartIsTheFirstOccurrence()
{
    // How a character chosen elsewhere is found: a one-byte search from the
    // start of the text, then the next and previous ones.
    std::string text;
    // Only pages 100, 200 and 300 hold the byte E0, so the page number alone tells which
    // occurrence was found.
    for (int p = 1; p <= 300; ++p)
        text += "riga della pagina " + std::to_string(p) + (p % 100 == 0 ? " \xE0" : "") + "\f\r\n";
    const auto document = m_files.Open(text);
    TSearchResult got = Search(*document, Request("\xE0"));
    QVERIFY(got.outcome == TOutcome::Found);
    QCOMPARE(got.hit.page, std::uint64_t{100});
    // A forward search may match at its starting position, so the next occurrence is asked for
    // from one column further on.
    got = Search(*document, Request("\xE0", {got.hit.line, got.hit.col + 1}));
    QCOMPARE(got.hit.page, std::uint64_t{200});
    // A backward search leaves out its starting position, so the hit itself can be passed as it
    // is: from page 200 it goes to page 100.
    got = Search(*document, Request("\xE0", {got.hit.line, got.hit.col}, TSearchDirection::Backward));
    QCOMPARE(got.hit.page, std::uint64_t{100});
    QVERIFY(!got.hit.wrapped);
    // Nothing comes before page 100, so the search goes round to the last occurrence, on page 300,
    // and must say that it wrapped.
    got = Search(*document, Request("\xE0", {got.hit.line, got.hit.col}, TSearchDirection::Backward));
    QCOMPARE(got.hit.page, std::uint64_t{300});
    QVERIFY(got.hit.wrapped);
}

void TestSpoolSearch::searchWaitsForTheIndex()
{
    // The search starts the index when nobody builds it, and finds a match
    // far past what the index knew when it started.
    std::string text;
    for (int p = 1; p <= 20000; ++p)
        text += "pagina " + std::to_string(p) + "\r\nseconda riga\f\r\n";
    // The form feed of page 20000 closes it, so this word, with no line end of its own, is row 0
    // of page 20001.
    text += "ultima";
    const auto document = m_files.Open(text, false);
    QVERIFY(!document->Progress().complete);
    // Carries the result from the callback to this thread. It is declared before the search, so it
    // is destroyed after it. It can be set only once: a second call of the callback would throw.
    std::promise<TSearchResult> done;
    TSpoolSearch search(document, Request("ultima"), [&done](const TSearchResult& r) { done.set_value(r); });
    auto future = done.get_future();
    // The limit turns a search that never reports into a failure instead of a hang.
    QCOMPARE(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const TSearchResult got = future.get();
    QVERIFY(got.outcome == TOutcome::Found);
    QCOMPARE(got.hit.page, std::uint64_t{20001});
    QCOMPARE(got.hit.row, std::uint64_t{0});
}

void TestSpoolSearch::changedFileFails()
{
    const auto document = m_files.Open(std::string(3 << 20, 'x') + "\r\nfine");
    // The index must be complete before the file is cut, so that it describes all 3 MiB and the
    // search meets the change when it reads.
    document->WaitForIndex();
    // Leaves 1 MiB of the file. The word sought lay just past 3 MiB, so answering that it was not
    // found would be wrong: the search must fail and report the change.
    QVERIFY(::truncate(m_files.Path().toLocal8Bit().constData(), 1 << 20) == 0);
    const TSearchResult got = Search(*document, Request("fine"));
    QVERIFY(got.outcome == TOutcome::Failed);
    QVERIFY(got.changed);
    QVERIFY(QString::fromStdString(got.error).contains(QStringLiteral("è cambiato")));
}

void TestSpoolSearch::cancelStopsTheWorkerAtOnce()
{
    // A source that is slow to read: a search through it would take minutes.
    class TSlowSource : public TMemoryByteSource {
    public:
        using TMemoryByteSource::TMemoryByteSource;
        std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) const override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return TMemoryByteSource::ReadAt(offset, into, count);
        }
    };
    // The text has no b, so the search can't end early with a match and is still reading when it
    // is cancelled.
    const std::string text = std::string(1 << 20, 'a') + "\f\r\n";
    std::string bytes;
    for (int i = 0; i < 64; ++i)
        bytes += text;
    auto document = std::make_shared<TSpoolDocument>(std::make_unique<TSlowSource>(bytes), TStringList(), 0,
                                                     bytes.size());
    document->ScanFirstPage();
    // Atomic because the callback may run on another thread while this one reads the count.
    std::atomic<int> calls{0};
    auto search = std::make_unique<TSpoolSearch>(document, Request("b"), [&calls](const TSearchResult&) { ++calls; });
    // Gives the worker time to start reading, so that the cancel meets a search under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto started = std::chrono::steady_clock::now();
    search->Cancel();
    QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(1));
    // Counted after Cancel has returned: a cancelled search must not call back, not even to say
    // that it was cancelled.
    QCOMPARE(calls.load(), 0);
    // The search and the document are cancelled separately; this stops the work of the document
    // itself.
    document->Cancel();
}

// Sets up a core application without a GUI, so the tests run with no display.
QTEST_GUILESS_MAIN(TestSpoolSearch)
#include "tst_spoolsearch.moc"
