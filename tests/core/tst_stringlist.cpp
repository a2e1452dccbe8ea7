/*
 * Checks a list of byte lines against plain vectors and expected bytes: how text is split into
 * lines and joined again, names and values, comma text, edits, sharing between copies, and files
 * loaded and saved. The tests that edit at length apply each step both to a TStringList and to a
 * std::vector of strings, then compare the two through ToVector(). Those on sharing call Share()
 * first, then take copies, heads or middles and compare data pointers as well as contents, so a
 * needless copy of bytes shows up too. The file tests work in temporary folders and check both the
 * error text and the bytes left on disk. The test class has no fields, so nothing passes from one
 * test to the next through it.
 */
#include "errors.h"
#include "lockedfile.h"
#include "stringlist.h"
#include "../testbytes.h"

#include <QtTest>

#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test itself: it fills the table for the slot of the same name without the suffix, which then
// runs once per row. Renaming one of a pair without the other breaks that link, and QFETCH then
// finds no data.
class TestStringList : public QObject {
    Q_OBJECT

private slots:
    void textToLines_data();
    void textToLines();
    void longTextCrossesScanBlocks();
    void linesToText();
    void nameAndValue_data();
    void nameAndValue();
    void commaText_data();
    void commaText();
    void editing();
    void deleteOutOfBounds();
    void copyIsIndependent();
    void editsKeepTheStoreBounded();
    void mixedEditsKeepEveryLine();
    void sharedCopiesKeepTheirEditsApart_data();
    void sharedCopiesKeepTheirEditsApart();
    void lineOfTheListItself();
    void sharedTextKeepsEveryLine_data();
    void sharedTextKeepsEveryLine();
    void headThenTextAppended_data();
    void headThenTextAppended();
    void midOfTheList_data();
    void midOfTheList();
    void walkedInOrder();
    void loadAndSave();
    void openErrors_data();
    void openErrors();
    void sharingRules();
    void saveKeepsOldFileWhenFolderIsReadOnly();
    void errorTextTrimsTrailingBlanksAndStops();
};

// CR LF counts as one line end, while a lone CR, a lone LF and LF CR are read byte by byte, so LF
// CR gives an empty line in between. An end that closes the text opens no further line, and a NUL
// ends the text wherever it stands.
void TestStringList::textToLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<ByteLines>("lines");
    QTest::newRow("empty") << QByteArray() << ByteLines{};
    QTest::newRow("one line no end") << QByteArray("abc") << ByteLines{"abc"};
    QTest::newRow("crlf") << QByteArray("L1\r\nL2") << ByteLines{"L1", "L2"};
    QTest::newRow("lone cr and lf") << QByteArray("a\rb\nc") << ByteLines{"a", "b", "c"};
    QTest::newRow("lf cr is two ends") << QByteArray("L1\n\rL2") << ByteLines{"L1", "", "L2"};
    QTest::newRow("final end adds no line") << QByteArray("L1\r\n") << ByteLines{"L1"};
    QTest::newRow("only crlf") << QByteArray("\r\n") << ByteLines{""};
    QTest::newRow("leading line end") << QByteArray("\nA") << ByteLines{"", "A"};
    QTest::newRow("form feed stays") << QByteArray("L1\r\nL2\f\r\nL3") << ByteLines{"L1", "L2\f", "L3"};
    QTest::newRow("lone form feed line") << QByteArray("\f\nX") << ByteLines{"\f", "X"};
    QTest::newRow("tab and high bytes stay")
        << QByteArray("\tcaff\xe8 \x80\xff ") << ByteLines{QByteArray("\tcaff\xe8 \x80\xff ")};
    // The explicit length is needed for the rows with a NUL, since QByteArray built from a bare
    // literal stops at the first one. Here 9 counts a, b, NUL, c, d, CR, LF, e and f, so the bytes
    // after the NUL do reach the splitter and must be ignored.
    QTest::newRow("nul ends text mid line") << QByteArray("ab\0cd\r\nef", 9) << ByteLines{"ab"};
    QTest::newRow("nul at line start") << QByteArray("ab\n\0cd", 6) << ByteLines{"ab"};
    QTest::newRow("nul first") << QByteArray("\0ab", 3) << ByteLines{};
    QTest::newRow("cr before nul") << QByteArray("ab\r\0cd", 6) << ByteLines{"ab"};
}

void TestStringList::textToLines()
{
    QFETCH(QByteArray, text);
    QFETCH(ByteLines, lines);
    TStringList list;
    // A line put in beforehand shows that SetText replaces the contents instead of adding to them;
    // the rows that expect no lines depend on this.
    list.Add("previous line");
    list.SetText(Bytes(text));
    QCOMPARE(ToQList(list.ToVector()), lines);
}

// The line scanner reads 16 bytes at a time; line ends must be found at
// every position within and across those blocks.
void TestStringList::longTextCrossesScanBlocks()
{
    std::string text;
    std::vector<std::string> expected;
    // Lengths 0 to 69 with ends of one or two bytes shift each line end against the blocks. The
    // only empty line comes first, so a lone CR is always followed by a letter, never by an LF
    // that would join it into one line end. Length 2 ends in CR, for example, and is followed by
    // "ddd".
    for (int len = 0; len < 70; ++len) {
        std::string line(static_cast<std::size_t>(len), static_cast<char>('a' + len % 26));
        expected.push_back(line);
        text += line;
        text += (len % 3 == 0) ? "\r\n" : (len % 3 == 1 ? "\n" : "\r");
    }
    TStringList list;
    list.SetText(text);
    QCOMPARE(list.ToVector(), expected);
}

void TestStringList::linesToText()
{
    // Text() puts CR LF after each line, the last included, so an empty list gives an empty string
    // and not a lone line end. An empty line still adds its two bytes.
    QCOMPARE(TStringList().Text(), std::string());
    QCOMPARE((TStringList{"a", "", "b\f"}).Text(), std::string("a\r\n\r\nb\f\r\n"));
}

// The first equals sign divides the line, and later ones belong to the value. Without one the name
// is empty and the whole line is the value, so "NOTE" and "=NOTE" would give the same name and
// value.
void TestStringList::nameAndValue_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("pair") << QByteArray("A=1") << QByteArray("A") << QByteArray("1");
    QTest::newRow("second equals stays in value") << QByteArray("A==B") << QByteArray("A") << QByteArray("=B");
    QTest::newRow("no equals") << QByteArray("NOTE") << QByteArray() << QByteArray("NOTE");
    QTest::newRow("leading equals") << QByteArray("=X") << QByteArray() << QByteArray("X");
    QTest::newRow("empty value") << QByteArray("K=") << QByteArray("K") << QByteArray();
}

void TestStringList::nameAndValue()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    TStringList list{Bytes(line)};
    QCOMPARE(list.Names(0), Bytes(name));
    QCOMPARE(list.ValueFromIndex(0), Bytes(value));
}

// Commas and blanks both separate items, and a quoted item keeps its blanks and line ends. A quote
// counts as one only at the start of an item, so A="x y" is split at its blank and keeps both
// quote marks.
void TestStringList::commaText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<ByteLines>("items");
    QTest::newRow("comma") << QByteArray("A=1,B=2") << ByteLines{"A=1", "B=2"};
    QTest::newRow("blank") << QByteArray("A=1 B=2") << ByteLines{"A=1", "B=2"};
    QTest::newRow("comma blank") << QByteArray("A=1, B=2") << ByteLines{"A=1", "B=2"};
    QTest::newRow("blank splits value") << QByteArray("T=Monthly report") << ByteLines{"T=Monthly", "report"};
    QTest::newRow("quoted") << QByteArray("\"T=Monthly report\",B=2") << ByteLines{"T=Monthly report", "B=2"};
    QTest::newRow("doubled quotes")
        << QByteArray("\"A=say \"\"hi\"\"\"") << ByteLines{QByteArray("A=say \"hi\"")};
    QTest::newRow("quote inside plain item") << QByteArray("A=\"x y\"") << ByteLines{"A=\"x", "y\""};
    QTest::newRow("no comma after quote") << QByteArray("\"a\"b") << ByteLines{"a", "b"};
    QTest::newRow("empty between commas") << QByteArray("a,,b") << ByteLines{"a", "", "b"};
    QTest::newRow("blank between commas") << QByteArray("a, ,b") << ByteLines{"a", "", "b"};
    QTest::newRow("leading comma") << QByteArray(",a") << ByteLines{"", "a"};
    QTest::newRow("final comma") << QByteArray("a,") << ByteLines{"a", ""};
    // Differs from the row "final comma" by one blank: "a," ends in an empty item, but "a, " does
    // not. A change to how blanks are skipped after a comma must keep both results.
    QTest::newRow("final comma then blank") << QByteArray("a, ") << ByteLines{"a"};
    QTest::newRow("lone comma") << QByteArray(",") << ByteLines{"", ""};
    QTest::newRow("empty quoted") << QByteArray("\"\"") << ByteLines{""};
    QTest::newRow("empty") << QByteArray() << ByteLines{};
    QTest::newRow("blanks only") << QByteArray(" \t\r\n\f") << ByteLines{};
    QTest::newRow("line ends are blanks") << QByteArray("A=1\r\nB=2") << ByteLines{"A=1", "B=2"};
    QTest::newRow("quoted keeps line ends") << QByteArray("\"A=1\r\nB\"") << ByteLines{"A=1\r\nB"};
    QTest::newRow("unclosed quote keeps all bytes") << QByteArray("X=1,\"A=b c") << ByteLines{"X=1", "A=b c"};
    QTest::newRow("nul ends header") << QByteArray("A=1\0,B=2", 8) << ByteLines{"A=1"};
    QTest::newRow("high bytes ordinary") << QByteArray("P=citt\xe0") << ByteLines{QByteArray("P=citt\xe0")};
}

void TestStringList::commaText()
{
    QFETCH(QByteArray, text);
    QFETCH(ByteLines, items);
    TStringList list{"old"};
    list.SetCommaText(Bytes(text));
    QCOMPARE(ToQList(list.ToVector()), items);
}

// The indexes build on one another: after the replacement and the insertion the list is first, a,
// B=2, c, so Delete(3) removes "c" and Add puts "last" in its place.
void TestStringList::editing()
{
    TStringList list{"a", "b", "c"};
    list.SetStrings(1, "B=2");
    list.Insert(0, "first");
    list.Delete(3);
    list.Add("last");
    QCOMPARE(list.ToVector(), (std::vector<std::string>{"first", "a", "B=2", "last"}));
}

// An empty list has no index 0, so even the first index must be refused, with the index asked for
// in the message. QFAIL is reached only if Delete returns normally.
void TestStringList::deleteOutOfBounds()
{
    TStringList list;
    try {
        list.Delete(0);
        QFAIL("no error");
    } catch (const EListError& e) {
        QCOMPARE(std::string(e.what()), std::string("List index out of bounds (0)"));
    }
}

// Changing the copy must leave its source alone, and a move must carry the changed line along. The
// moved-from list is not read afterwards.
void TestStringList::copyIsIndependent()
{
    TStringList a{"x", "y"};
    TStringList b = a;
    b.SetStrings(0, "changed");
    QCOMPARE(a.Strings(0), std::string("x"));
    TStringList c = std::move(b);
    QCOMPARE(c.Strings(0), std::string("changed"));
}

namespace {

// Bytes of the lines alone, without line ends: the yardstick for StoreSize(). For "a=1", "b=" and
// "c=3" it gives 3 + 2 + 3 = 8.
std::size_t LiveBytes(const TStringList& list)
{
    std::size_t live = 0;
    for (int i = 0; i < list.Count(); ++i)
        live += list[i].size();
    return live;
}

} // namespace

// Each keystroke leaves the previous value behind as dead bytes, which have to be reclaimed along
// the way. Kept forever, the values of 3 to 3002 bytes would add up to 4,507,500 bytes, while the
// longest list has only 3008 live ones and so a limit of 6016.
void TestStringList::editsKeepTheStoreBounded()
{
    // A value typed in the table editor, one keystroke at a time, then erased.
    TStringList list{"a=1", "b=", "c=3"};
    std::string value = "b=";
    for (int i = 0; i < 3000; ++i) {
        value.push_back(static_cast<char>('a' + i % 26));
        list.SetStrings(1, value);
        QVERIFY2(list.StoreSize() <= 2 * LiveBytes(list), qPrintable(QString::number(i)));
    }
    // Erasing stops at the two bytes of "b=". The limit falls with the live bytes, down to 2 * 8 =
    // 16 at the end, so the store has to shrink as well, not just stop growing.
    while (value.size() > 2) {
        value.pop_back();
        list.SetStrings(1, value);
        QVERIFY(list.StoreSize() <= 2 * LiveBytes(list));
    }
    QCOMPARE(list.ToVector(), (std::vector<std::string>{"a=1", "b=", "c=3"}));
}

void TestStringList::mixedEditsKeepEveryLine()
{
    // Edits, inserts and deletes in a fixed pseudo-random order against a
    // plain vector: packing the lines never loses, moves or mixes one.
    TStringList list;
    list.SetText("first\r\nsecond line\r\n\r\nlast");
    // The starting split is taken from the list itself, so this test judges only the edits that
    // follow.
    std::vector<std::string> expected = list.ToVector();
    std::uint32_t seed = 12345;
    // A fixed seed gives the same edits on each run, so a failing step can be repeated. The shift
    // drops the low bits, which in a generator that wraps at a power of two repeat after short
    // periods. The argument must not be 0, as it is the divisor.
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 1500; ++step) {
        const std::string line(next(40), static_cast<char>('A' + step % 26));
        const int count = static_cast<int>(expected.size());
        // An empty list goes straight to the insertion, since next(0) would divide by zero and
        // there is no line to replace or delete. Otherwise 0 replaces, 1 deletes, and 2 and 3 both
        // insert, so the list tends to grow by one line in four steps.
        switch (count == 0 ? 2 : next(4)) {
        case 0: {
            const int at = static_cast<int>(next(count));
            list.SetStrings(at, line);
            expected[static_cast<std::size_t>(at)] = line;
            break;
        }
        case 1: {
            const int at = static_cast<int>(next(count));
            list.Delete(at);
            expected.erase(expected.begin() + at);
            break;
        }
        default: {
            // One more position than there are lines: at equal to count inserts at the end.
            const int at = static_cast<int>(next(count + 1));
            list.Insert(at, line);
            expected.insert(expected.begin() + at, line);
        }
        }
        QCOMPARE(list.ToVector(), expected);
        // The extra 16 bytes leave room when little is live. Lines may be empty, and with no live
        // bytes at all the doubled amount alone would allow nothing.
        QVERIFY(list.StoreSize() <= 2 * LiveBytes(list) + 16);
    }
}

void TestStringList::sharedCopiesKeepTheirEditsApart_data()
{
    QTest::addColumn<int>("shareEvery"); // steps between copies taken anew, 0: one copy
    QTest::addColumn<bool>("frontDeletes"); // deletes at the first line only
    QTest::newRow("one copy, edits anywhere") << 0 << false;
    QTest::newRow("one copy, lines deleted at the front") << 0 << true;
    QTest::newRow("copies of copies") << 97 << false;
}

void TestStringList::sharedCopiesKeepTheirEditsApart()
{
    // A table as the editor holds it: the lines read, shared with a copy
    // that the operator edits. The copy reads as if it had its own lines,
    // the lines it left alone are the original's very bytes, and the
    // original never changes.
    QFETCH(int, shareEvery);
    QFETCH(bool, frontDeletes);
    TStringList original;
    original.SetText("a=1\r\nb=2\r\n\r\nc=3\r\nd=4\r\ne=5\r\nf=6\r\ng=7");
    const std::vector<std::string> originalLines = original.ToVector();
    // Share() comes before the copy is taken; the pointer check below relies on that order. The
    // line compared there is an empty one, so even a line without bytes must point into the shared
    // text.
    original.Share();
    TStringList copy = original;
    QVERIFY(copy[2].data() == original[2].data()); // the very bytes, not a copy of them
    std::vector<std::string> expected = originalLines;
    std::uint32_t seed = 777;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<TStringList> older; // earlier copies stay as they were taken
    std::vector<std::vector<std::string>> olderLines;
    for (int step = 0; step < 600; ++step) {
        const std::string line(next(12), static_cast<char>('A' + step % 26));
        const int count = static_cast<int>(expected.size());
        // An empty copy goes to the default case and gets a line appended, which avoids next(0).
        // Unlike the mixed edits above, 3 has a case of its own here, so that Add is exercised
        // apart from Insert.
        switch (count == 0 ? 3 : next(4)) {
        case 0: {
            const int at = static_cast<int>(next(count));
            copy.SetStrings(at, line);
            expected[static_cast<std::size_t>(at)] = line;
            break;
        }
        case 1: {
            // With frontDeletes set, next is not called here, so the two rows that use one copy
            // draw different random numbers from their first deletion on.
            const int at = frontDeletes ? 0 : static_cast<int>(next(count));
            copy.Delete(at);
            expected.erase(expected.begin() + at);
            break;
        }
        case 2: {
            const int at = static_cast<int>(next(count + 1));
            copy.Insert(at, line);
            expected.insert(expected.begin() + at, line);
            break;
        }
        default:
            copy.Add(line);
            expected.push_back(line);
        }
        QCOMPARE(copy.ToVector(), expected);
        // Each line counts its bytes plus two for CR LF. The eight lines at the start would give
        // 21 + 16 = 37, two more than the text they were read from, which has no final line end.
        QCOMPARE(copy.Text().size(), std::accumulate(expected.begin(), expected.end(), std::size_t{0},
                                                     [](std::size_t n, const std::string& l) { return n + l.size() + 2; }));
        // The shared bytes stay whatever the copy does; its own stay bounded.
        QVERIFY(copy.StoreSize() <= 2 * LiveBytes(copy) + 16 + original.StoreSize());
        // The first condition also guards the modulo against 0. With 97, a copy is set aside at
        // steps 0, 97, 194 and so on up to 582, seven in all. Editing then goes on in a fresh copy
        // of the one set aside, so shared lines lie under lines that were themselves edited and
        // shared.
        if (shareEvery > 0 && step % shareEvery == 0) {
            copy.Share();
            older.push_back(copy);
            olderLines.push_back(expected);
            copy = older.back();
        }
    }
    // Checked only after the last edit, so a write through any of the copies into shared bytes
    // shows up here, whichever step made it.
    QCOMPARE(original.ToVector(), originalLines);
    for (std::size_t i = 0; i < older.size(); ++i)
        QCOMPARE(older[i].ToVector(), olderLines[i]);
}

void TestStringList::sharedTextKeepsEveryLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("CR LF") << QByteArray("a=1\r\nb=2\r\n");
    // Splits into nine lines: a, b, three empty ones, c, an empty one, d and an empty one. The
    // ends are one or two bytes long and mixed, so the length of a line cannot be told from the
    // start of the next one alone.
    QTest::newRow("every line end, empty lines") << QByteArray("a\rb\n\n\r\r\nc\n\rd\r\r\n");
    QTest::newRow("no final line end") << QByteArray("a=1\r\n=\r\nlast");
    QTest::newRow("a final lone CR") << QByteArray("x\r");
    QTest::newRow("empty lines only") << QByteArray("\r\n\n\r");
    QTest::newRow("ends at a NUL") << QByteArray("a\r\nb\0c\r\n", 8);
}

// A text as read is shared with a table of where its lines start; each
// line, its length and its last byte must come out as the split gave them.
void TestStringList::sharedTextKeepsEveryLine()
{
    QFETCH(QByteArray, text);
    TStringList plain;
    // The view is given its size so that the bytes from the NUL on are handed over too.
    plain.SetText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    TStringList shared = plain;
    // Share() is called on a second list, which leaves plain as the measure to compare with.
    shared.Share();
    QCOMPARE(shared.ToVector(), plain.ToVector());
    for (int i = 0; i < plain.Count(); ++i)
        QCOMPARE(shared.Last(i), plain.Last(i));
    // The edits below need a line at index 1. The row "a final lone CR" has a single line and ends
    // here.
    if (plain.Count() < 2)
        return;
    TStringList copy = shared;
    copy.Delete(1);
    copy.Insert(1, "z");
    std::vector<std::string> expected = plain.ToVector();
    expected[1] = "z";
    QCOMPARE(copy.ToVector(), expected);
    QCOMPARE(shared.ToVector(), plain.ToVector());
}

void TestStringList::headThenTextAppended_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("replaced"); // a line of the head replaced first
    QTest::addColumn<int>("count");
    QTest::newRow("shared, part of it") << true << false << 3;
    QTest::newRow("shared, a replaced line kept") << true << true << 3;
    QTest::newRow("shared, none of it") << true << false << 0;
    QTest::newRow("shared, more than it has") << true << false << 9;
    QTest::newRow("not shared") << false << false << 2;
    QTest::newRow("not shared, a replaced line kept") << false << true << 3;
}

// The file's lines as the save holds them: the first lines of the table as
// loaded and the rest as read. A shared list gives its head without a copy
// of its bytes, and what is appended never shows in the list it came from.
void TestStringList::headThenTextAppended()
{
    QFETCH(bool, shared);
    QFETCH(bool, replaced);
    QFETCH(int, count);
    TStringList list{"a=1", "b=2", "c=3", "d=4", "e=5"};
    std::vector<std::string> expected = list.ToVector();
    if (shared)
        list.Share();
    // The replacement follows Share(), so in the shared rows the new text is not among the shared
    // bytes, and Head has to bring it along.
    if (replaced) {
        list.SetStrings(1, "b=due");
        expected[1] = "b=due";
    }
    TStringList head = list.Head(count);
    // Head takes at most what the list has: 9 asked of five lines gives five, and 0 gives an empty
    // list.
    expected.resize(std::min<std::size_t>(expected.size(), static_cast<std::size_t>(count)));
    QCOMPARE(head.ToVector(), expected);
    if (shared && count > 0)
        QCOMPARE(static_cast<const void*>(head[0].data()), static_cast<const void*>(list[0].data()));
    const std::vector<std::string> before = list.ToVector();
    TByteBuffer text;
    // Two kinds of line end and a last line with none, so the appended text is split by the same
    // rules as SetText and gives three lines. They are also what lets SetStrings(0) further down
    // work when the head was empty.
    text.Append("x=9\r\ny=8\nz");
    head.AppendText(std::move(text));
    for (const char* line : {"x=9", "y=8", "z"})
        expected.emplace_back(line);
    QCOMPARE(head.ToVector(), expected);
    QCOMPARE(list.ToVector(), before);
    head.Add("w=7");
    head.SetStrings(0, "A=1");
    QCOMPARE(list.ToVector(), before);
}

void TestStringList::midOfTheList_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("count");
    QTest::newRow("shared, the middle") << true << 1 << 3;
    QTest::newRow("shared, the last lines") << true << 3 << 2;
    QTest::newRow("shared, past the end") << true << 4 << 9;
    QTest::newRow("shared, from past the end") << true << 7 << 2;
    QTest::newRow("shared, none") << true << 2 << 0;
    QTest::newRow("not shared") << false << 1 << 3;
}

// Lines from the middle of a list: a shared list gives them without a copy
// of its bytes, its replaced lines among them; edits of either list never
// show in the other.
void TestStringList::midOfTheList()
{
    QFETCH(bool, shared);
    QFETCH(int, from);
    QFETCH(int, count);
    TStringList list{"a=1", "b=2", "c=3", "d=4", "e=5"};
    if (shared)
        list.Share();
    // Replaced after Share(), so a middle that covers index 3 has to combine shared bytes with a
    // line of the list's own.
    list.SetStrings(3, "d=quattro");
    const std::vector<std::string> all = list.ToVector();
    // Both ends are cut to the list's five lines. From 7 for 2 gives 5 to 5, thus nothing; from 4
    // for 9 gives 4 to 5, thus one line.
    const std::size_t first = std::min<std::size_t>(all.size(), static_cast<std::size_t>(from));
    const std::vector<std::string> expected(
        all.begin() + static_cast<std::ptrdiff_t>(first),
        all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), first + static_cast<std::size_t>(count))));
    TStringList mid = list.Mid(from, count);
    QCOMPARE(mid.ToVector(), expected);
    if (shared && from == 1)
        QCOMPARE(static_cast<const void*>(mid[0].data()), static_cast<const void*>(list[1].data()));
    // Edited after the middle was taken: for the rows that include the last line, mid must still
    // read "e=5".
    list.SetStrings(4, "e=cinque");
    QCOMPARE(mid.ToVector(), expected);
    const std::vector<std::string> listNow = list.ToVector();
    // Add comes before SetStrings because some rows yield no lines, and index 0 exists only once
    // one has been added.
    mid.Add("z=0");
    mid.SetStrings(0, "A=1");
    QCOMPARE(list.ToVector(), listNow);
}

void TestStringList::lineOfTheListItself()
{
    // A line of the list given back to it, while the buffer has to grow.
    TStringList list{std::string(1000, 'x'), "short"};
    // Line i is appended as line i + 2, so even lines hold the 1000 bytes and odd ones "short".
    // The argument views the list's own buffer: if Add moved that buffer before taking the bytes,
    // it would read freed memory.
    for (int i = 0; i < 12; ++i)
        list.Add(list[i]);
    QCOMPARE(list.Strings(12), std::string(1000, 'x'));
    QCOMPARE(list.Strings(13), std::string("short"));
    list.SetStrings(1, list[0]);
    list.Insert(0, list[1]);
    QCOMPARE(list.Strings(0), std::string(1000, 'x'));
    QCOMPARE(list.Strings(2), std::string(1000, 'x'));
    // The new text lies inside the very line it replaces, so its bytes must be taken before the
    // old ones are overwritten or given up.
    list.SetStrings(0, list[0].substr(10, 3));
    QCOMPARE(list.Strings(0), std::string("xxx"));
}

void TestStringList::walkedInOrder()
{
    // Lines given directly are not split, so the CR stays part of its line. Deleting the first one
    // makes the walk start at a line that was not first when the list was built.
    TStringList list{"one", "", "three\r"};
    list.Delete(0);
    list.Add("four");
    std::vector<std::string> walked;
    for (const std::string_view line : list)
        walked.emplace_back(line);
    QCOMPARE(walked, (std::vector<std::string>{"", "three\r", "four"}));
    QCOMPARE(std::distance(list.begin(), list.end()), std::ptrdiff_t{3});
    QVERIFY(TStringList() == TStringList());
    QVERIFY(list == (TStringList{"", "three\r", "four"}));
    // Inequality is checked in two ways: by a shorter list with the same beginning, then by one of
    // equal length whose last letter alone differs.
    QVERIFY(!(list == TStringList{"", "three\r"}));
    QVERIFY(!(list == TStringList{"", "three\r", "fouR"}));
}

void TestStringList::loadAndSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("CvTable");
    // The file has bare LFs and no final line end, yet it is saved with CR LF after each line. The
    // byte e8 must come back unchanged, so no text encoding may be applied on the way.
    WriteBytes(path, QByteArray("a=1\nb=2"));
    TStringList list;
    list.LoadFromFile(path.toStdString());
    list.Add("\xe8=e'");
    list.SaveToFile(path.toStdString());
    QCOMPARE(ReadBytes(path), QByteArray("a=1\r\nb=2\r\n\xe8=e'\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"CvTable"}); // no temporary left behind
}

void TestStringList::openErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing.txt" << "No such file or directory";
    QTest::newRow("folder") << "sub" << "Is a directory";
    QTest::newRow("named pipe does not hang") << "pipe" << "Not a regular file";
}

void TestStringList::openErrors()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("sub");
    // Opening a pipe for reading normally waits until somebody opens it for writing, which nobody
    // does here, so a plain blocking open would stop the test run.
    QCOMPARE(::mkfifo(dir.filePath("pipe").toLocal8Bit().constData(), 0600), 0);
    const std::string path = dir.filePath(name).toStdString();
    try {
        TStringList list;
        list.LoadFromFile(path);
        QFAIL("no error");
    } catch (const EFOpenError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Cannot open file \"" + QString::fromStdString(path) + "\". " + reason);
    }
}

// Share modes are advisory locks: a file held exclusively cannot be read,
// and a file being read cannot be replaced.
void TestStringList::sharingRules()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    WriteBytes(path, "x\r\n");
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    // flock belongs to the open file, not to the process, so a lock taken here conflicts with the
    // file being opened again by this same test. No second process is needed.
    QCOMPARE(::flock(fd, LOCK_EX), 0);
    QVERIFY_THROWS_EXCEPTION(EFOpenError, ReadWholeFile(path.toStdString()));
    QVERIFY_THROWS_EXCEPTION(EFOpenError, TLockedFile(path.toStdString(), TShare::None));
    // On a descriptor that already holds a lock this converts it from exclusive to shared: readers
    // now get in, but the save is still refused.
    QCOMPARE(::flock(fd, LOCK_SH), 0);
    QCOMPARE(ReadWholeFile(path.toStdString()).Size(), std::size_t{3}); // readers share
    QVERIFY_THROWS_EXCEPTION(EFCreateError, TStringList{"y"}.SaveToFile(path.toStdString()));
    ::close(fd);
    QCOMPARE(ReadBytes(path), QByteArray("x\r\n"));
}

void TestStringList::saveKeepsOldFileWhenFolderIsReadOnly()
{
    // Permission bits do not hold root back, so the save would succeed and the test would fail.
    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QTemporaryDir dir;
    const QString path = dir.filePath("CvTable");
    WriteBytes(path, "old\r\n");
    // Read and execute without write: the old file can still be reached, but no entry can be
    // created or renamed in the folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    try {
        TStringList{"new"}.SaveToFile(path.toStdString());
        QFAIL("no error");
    } catch (const EFCreateError& e) {
        QVERIFY(QString::fromUtf8(e.what()).startsWith("Cannot create file \"" + path + "\". "));
    }
    // Write permission is given back so that QTemporaryDir can delete the folder when it goes out
    // of scope.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(ReadBytes(path), QByteArray("old\r\n"));
}

// Blanks and stops are trimmed in any mixture from the end, so the reason joins the message
// without a closing stop, whether or not the text passed in had one.
void TestStringList::errorTextTrimsTrailingBlanksAndStops()
{
    QCOMPARE(TrimTrailingBlanksAndStops("Access denied. . "), std::string("Access denied"));
    QCOMPARE(std::string(EFCreateError("/a/CvTable", "Disk full.").what()),
             std::string("Cannot create file \"/a/CvTable\". Disk full"));
}

// Makes a main without an application object. The class with Q_OBJECT is defined in a .cpp, so the
// moc output has to be included after it, or the meta-object code would be missing at link time.
QTEST_APPLESS_MAIN(TestStringList)
#include "tst_stringlist.moc"
