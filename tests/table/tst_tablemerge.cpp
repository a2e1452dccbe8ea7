/*
 * Checks a three-way merge of a table: its lines as loaded, the editor's lines with the loaded
 * line each came from, and the file's lines as they are now. The fixed cases spell out when two
 * changes conflict and what each answer gives; the random tests check general properties, with
 * inputs from generators of fixed seed, so that a failing round fails again. Small helpers turn Qt
 * string lists into the merge's types and back, which lets a failed comparison print text. The
 * last test uses the merge of the undivided file as the yardstick for the one given in two lists.
 */
#include "tablemerge.h"
#include "../testbytes.h"

#include <QRandomGenerator>
#include <QtTest>

// The editor's changes applied to the table as the file holds it now.
class TestTableMerge : public QObject {
    Q_OBJECT

private slots:
    void cases_data();
    void cases();
    void unchangedFileGivesTheEditorsTable();
    void onlyNewLinesGiveTheFilesTablePlusThem();
    void editsOfDifferentLinesBothSurvive();
    void splitFileGivesTheSameMerge();
};

namespace {

// Goes through UTF-8, as Texts does on the way back, so accented text survives the round trip.
TStringList List(const QStringList& lines)
{
    TStringList list;
    for (const QString& line : lines)
        list.Add(line.toStdString());
    return list;
}

QStringList Texts(const TStringList& list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << QString::fromStdString(list.Strings(i));
    return out;
}

// The editor's lines written "N:text" (from loaded line N) or "+:text" (new).
struct TMine {
    // The two run in parallel: origins[i] is the loaded index of lines[i], or -1 for a new line.
    // Whoever adds to one must add to the other.
    TStringList lines;
    std::vector<int> origins;
};

TMine Mine(const QStringList& marked)
{
    TMine mine;
    for (const QString& entry : marked) {
        const QString origin = entry.section(':', 0, 0);
        // Takes what follows the first colon only, so the text itself may hold colons.
        mine.lines.Add(entry.section(':', 1).toStdString());
        // A mark other than "+" must be a number, since toInt gives 0 for anything else, which
        // means the first loaded line.
        mine.origins.push_back(origin == "+" ? -1 : origin.toInt());
    }
    return mine;
}

// With 26 possible keys, duplicates are frequent, and certain in a table of more than 26 lines;
// the merge is thus tried on keys that don't identify a line.
QString RandomLine(QRandomGenerator& rng)
{
    return QString(QChar('a' + rng.bounded(26))) + "=" + QString::number(rng.bounded(1000));
}

} // namespace

void TestTableMerge::cases_data()
{
    QTest::addColumn<QStringList>("loaded");
    // In the notation that Mine reads; the other lists hold plain lines.
    QTest::addColumn<QStringList>("mine");
    QTest::addColumn<QStringList>("theirs");
    // The one answer given to each conflict of the case.
    QTest::addColumn<bool>("keepMine");
    QTest::addColumn<int>("conflicts");
    QTest::addColumn<QStringList>("result");

    const QStringList ab{"a=1", "b=2"};
    // Only a=9 is asked about: the editor changed it and the file lost it. b=2 was not touched
    // here, so its deletion there stands unasked, and the new X= has nothing to clash with.
    QTest::newRow("file emptied, an edited line kept") << ab << QStringList{"0:a=9", "1:b=2", "+:X="} << QStringList()
                                                       << true << 1 << QStringList{"a=9", "X="};
    // The same merge with the opposite answer: a=9 goes too, and X= still stays.
    QTest::newRow("file emptied, an edited line dropped") << ab << QStringList{"0:a=9", "1:b=2", "+:X="}
                                                          << QStringList() << false << 1 << QStringList{"X="};
    QTest::newRow("empty table, both add") << QStringList() << QStringList{"+:X="} << QStringList{"Y="} << true << 0
                                           << QStringList{"Y=", "X="};
    // By key alone either A could match either A. Paired in order, A=1 became A=uno there and A=2
    // became A=due here: two different lines, hence no conflict.
    QTest::newRow("duplicate keys pair in order") << QStringList{"A=1", "A=2", "b=3"}
                                                  << QStringList{"0:A=1", "1:A=due", "2:b=3"}
                                                  << QStringList{"A=uno", "A=2", "b=3"} << true << 0
                                                  << QStringList{"A=uno", "A=due", "b=3"};
    // A changed key is no edit of the line: b=2 counts as deleted there and q=9 as added. The
    // edited b=mio therefore conflicts with a deletion and, when kept, stands before q=9.
    QTest::newRow("line replaced by another key there") << QStringList{"a=1", "b=2", "c=3"}
                                                        << QStringList{"0:a=1", "1:b=mio", "2:c=3"}
                                                        << QStringList{"a=1", "q=9", "c=3"} << true << 1
                                                        << QStringList{"a=1", "b=mio", "q=9", "c=3"};
    // b=2 has no entry in the editor's list and is unchanged in the file, so it goes without being
    // a third conflict.
    QTest::newRow("two conflicts, each its own") << QStringList{"a=1", "b=2", "c=3"}
                                                 << QStringList{"0:a=x", "2:c=z"}
                                                 << QStringList{"a=X", "b=2", "c=Z"} << true << 2
                                                 << QStringList{"a=x", "c=z"};
    // "plain", "=nuovo" and "altro" have an empty key in common, so they are three states of one
    // line and make one conflict.
    QTest::newRow("lines without = pair with each other") << QStringList{"plain", "x=1"}
                                                          << QStringList{"0:=nuovo", "1:x=1"}
                                                          << QStringList{"altro", "x=1"} << false << 1
                                                          << QStringList{"altro", "x=1"};
    // The first = is the key and the second the separator, so ==u, ==v and ==w are one entry with
    // three values, not lines with an empty key.
    QTest::newRow("the entry of = pairs by its key") << QStringList{"==u"} << QStringList{"0:==w"}
                                                     << QStringList{"==v"} << true << 1 << QStringList{"==w"};
    // The editor left the three lines as loaded, so the file's new order wins, with X= after it.
    QTest::newRow("lines moved there are changes there") << QStringList{"a=1", "b=2", "c=3"}
                                                         << QStringList{"0:a=1", "1:b=2", "2:c=3", "+:X="}
                                                         << QStringList{"c=3", "a=1", "b=2"} << true << 0
                                                         << QStringList{"c=3", "a=1", "b=2", "X="};
}

void TestTableMerge::cases()
{
    QFETCH(QStringList, loaded);
    QFETCH(QStringList, mine);
    QFETCH(QStringList, theirs);
    QFETCH(bool, keepMine);
    QFETCH(int, conflicts);
    QFETCH(QStringList, result);

    const TMine edited = Mine(mine);
    const TStringList loadedList = List(loaded);
    const TStringList theirsList = List(theirs);
    const TTableMerge merge(loadedList, edited.lines, edited.origins, theirsList);
    // The cast gives QCOMPARE two operands of one type.
    QCOMPARE(int(merge.Conflicts().size()), conflicts);
    QCOMPARE(Texts(merge.Result(std::vector<bool>(merge.Conflicts().size(), keepMine))), result);
}

// Random tables and random edits in the editor (deleted, edited, new lines):
// with the file as loaded, the result is the editor's table, unasked.
void TestTableMerge::unchangedFileGivesTheEditorsTable()
{
    QRandomGenerator rng(7);
    for (int round = 0; round < 200; ++round) {
        TStringList loaded;
        // From 0 to 29 lines, so the empty table comes up as well.
        const int n = rng.bounded(30);
        for (int i = 0; i < n; ++i)
            loaded.Add(RandomLine(rng).toStdString());
        TMine mine;
        for (int i = 0; i < n; ++i) {
            // A third each: deleted, kept, replaced. A replacement keeps its origin even if its
            // key changed, as when the operator retypes a whole line.
            switch (rng.bounded(3)) {
            case 0: break; // deleted
            case 1: mine.lines.Add(loaded[i]); mine.origins.push_back(i); break;
            default: mine.lines.Add(RandomLine(rng).toStdString()); mine.origins.push_back(i); break;
            }
        }
        for (int added = rng.bounded(3); added > 0; --added) {
            mine.lines.Add(RandomLine(rng).toStdString());
            mine.origins.push_back(-1);
        }
        // Passing the loaded table as the file's too means no line changed there, so nothing can
        // conflict.
        const TTableMerge merge(loaded, mine.lines, mine.origins, loaded);
        QVERIFY(merge.Conflicts().empty());
        QCOMPARE(Texts(merge.Result()), Texts(mine.lines));
    }
}

// The editor only added lines: whatever the file became (a few edits, or
// a table with nothing in common, past the diff's bounded effort), the
// result is the file's table followed by the new lines.
void TestTableMerge::onlyNewLinesGiveTheFilesTablePlusThem()
{
    QRandomGenerator rng(11);
    for (int round = 0; round < 60; ++round) {
        // Rounds 0, 10 and so on up to 50 are large, six of the 60, which keeps the test quick.
        const bool large = round % 10 == 0;
        TStringList loaded;
        const int n = large ? 3000 : rng.bounded(40);
        for (int i = 0; i < n; ++i)
            loaded.Add(RandomLine(rng).toStdString());
        TStringList theirs;
        if (large) {
            // Drawn independently of the loaded table, so the two share lines only by chance.
            for (int i = 0; i < 2500; ++i)
                theirs.Add(RandomLine(rng).toStdString());
        } else {
            for (int i = 0; i < n; ++i) {
                // A quarter of the loaded lines is dropped; a quarter of the rest is replaced, and
                // after one in six of those written a new line is inserted.
                if (rng.bounded(4) == 0)
                    continue;
                theirs.Add(rng.bounded(4) == 0 ? RandomLine(rng).toStdString() : loaded.Strings(i));
                if (rng.bounded(6) == 0)
                    theirs.Add(RandomLine(rng).toStdString());
            }
        }
        TMine mine;
        // Each loaded line is handed back with its own origin, so a line missing from the file is
        // a deletion there that no edit opposes.
        for (int i = 0; i < n; ++i) {
            mine.lines.Add(loaded[i]);
            mine.origins.push_back(i);
        }
        // The capital X can't match a random line, whose keys are lower case.
        mine.lines.Add("X=new");
        mine.origins.push_back(-1);

        const TTableMerge merge(loaded, mine.lines, mine.origins, theirs);
        QVERIFY(merge.Conflicts().empty());
        QCOMPARE(Texts(merge.Result()), Texts(theirs) << "X=new");
    }
}

// Each side edits lines the other leaves alone: both sets of edits are in
// the result, unasked.
void TestTableMerge::editsOfDifferentLinesBothSurvive()
{
    QRandomGenerator rng(13);
    for (int round = 0; round < 200; ++round) {
        // At least one line, so each round has something to compare.
        const int n = 1 + rng.bounded(40);
        TStringList loaded, theirs, expected;
        TMine mine;
        for (int i = 0; i < n; ++i) {
            // The index makes each key unique, so how duplicates pair plays no part and the
            // expected table can be built line by line.
            const std::string line = "k" + std::to_string(i) + "=" + std::to_string(rng.bounded(100));
            loaded.Add(line);
            // One draw decides for both sides, so no line is ever edited twice and no conflict is
            // due.
            const int who = rng.bounded(3); // 0 nobody, 1 the editor, 2 the file
            const std::string editedMine = "k" + std::to_string(i) + "=mine";
            const std::string editedTheirs = "k" + std::to_string(i) + "=theirs";
            mine.lines.Add(who == 1 ? editedMine : line);
            mine.origins.push_back(i);
            theirs.Add(who == 2 ? editedTheirs : line);
            // Nothing is added, deleted or moved, so the expected table has the loaded order and
            // length.
            expected.Add(who == 1 ? editedMine : who == 2 ? editedTheirs : line);
        }
        const TTableMerge merge(loaded, mine.lines, mine.origins, theirs);
        QVERIFY(merge.Conflicts().empty());
        QCOMPARE(Texts(merge.Result()), Texts(expected));
    }
}

// The file's lines given in two lists, the second sharing the lines of the
// table loaded: wherever the file is split, and whatever it did (lines
// inserted, deleted, changed, moved, all of it or nothing), the merge is
// that of the whole file, its conflicts, deletions and lines.
void TestTableMerge::splitFileGivesTheSameMerge()
{
    QRandomGenerator rng(17);
    for (int round = 0; round < 300; ++round) {
        const int n = rng.bounded(25);
        TStringList loaded;
        for (int i = 0; i < n; ++i)
            loaded.Add(RandomLine(rng).toStdString());
        TStringList theirs;
        // Each step up adds a kind of change: 0 leaves the file as loaded, 1 deletes, 2 also
        // inserts, 3 also replaces, 4 and 5 may also append up to three lines.
        const int change = rng.bounded(6);
        for (int i = 0; i < n; ++i) {
            if (change > 0 && rng.bounded(8) == 0)
                continue;
            if (change > 1 && rng.bounded(8) == 0)
                theirs.Add(RandomLine(rng).toStdString());
            theirs.Add(change > 2 && rng.bounded(8) == 0 ? RandomLine(rng).toStdString() : loaded.Strings(i));
        }
        for (int added = change > 3 ? rng.bounded(4) : 0; added > 0; --added)
            theirs.Add(RandomLine(rng).toStdString());
        TMine mine;
        for (int i = 0; i < n; ++i) {
            switch (rng.bounded(4)) {
            case 0: break;
            case 1: mine.lines.Add(RandomLine(rng).toStdString()); mine.origins.push_back(i); break;
            default: mine.lines.Add(loaded[i]); mine.origins.push_back(i); break;
            }
        }
        if (rng.bounded(2)) {
            mine.lines.Add("X=new");
            mine.origins.push_back(-1);
        }
        theirs.Share();
        const TTableMerge whole(loaded, mine.lines, mine.origins, theirs);
        // The answers are drawn once, before the splits, so that the whole and each split are
        // asked for the same result.
        std::vector<bool> keepMine;
        for (std::size_t c = 0; c < whole.Conflicts().size(); ++c)
            keepMine.push_back(rng.bounded(2) == 0);
        const bool keepDeleted = rng.bounded(2) == 0;
        const int m = theirs.Count();
        // Both ends are included: three lines give four splits, the first with nothing before it
        // and the last with nothing after it.
        for (int split = 0; split <= m; ++split) {
            const TStringList before = theirs.Head(split);
            const TStringList after = theirs.Mid(split, m - split);
            const TTableMerge merge(loaded, mine.lines, mine.origins, before, after);
            // Printed on failure, as "12 split 3", to tell which of the many merges differed.
            const QByteArray name = QByteArray::number(round) + " split " + QByteArray::number(split);
            // Must come before the loop: a failed check leaves the test, so the indexing below
            // can't run past the shorter list.
            QVERIFY2(merge.Conflicts().size() == whole.Conflicts().size(), name);
            for (std::size_t c = 0; c < whole.Conflicts().size(); ++c) {
                const TTableConflict& a = merge.Conflicts()[c];
                const TTableConflict& b = whole.Conflicts()[c];
                QVERIFY2(a.loadedLine == b.loadedLine && a.loaded == b.loaded && a.mine == b.mine &&
                             a.theirs == b.theirs,
                         name);
            }
            // Compared besides the conflicts, since a line deleted there that the editor left
            // alone is no conflict and would otherwise show only in the result.
            QVERIFY2(merge.DeletedThere() == whole.DeletedThere(), name);
            QVERIFY2(merge.Result(keepMine, keepDeleted) == whole.Result(keepMine, keepDeleted), name);
        }
    }
}

// Q_OBJECT stands in a source file here, so the generated .moc has to be included after the class.
QTEST_MAIN(TestTableMerge)
#include "tst_tablemerge.moc"
