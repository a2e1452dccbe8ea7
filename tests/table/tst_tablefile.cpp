#include "stringlist.h"
#include "tablefile.h"
#include "../testbytes.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Whether the file still holds the lines loaded, read a piece at a time:
// it must agree with the text-to-lines rule byte for byte, or "Salva" would
// take a changed table for the one it loaded.
class TestTableFile : public QObject {
    Q_OBJECT

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void holdsAgreesWithTheLineRule();
    void lineEndsAcrossPieces_data();
    void lineEndsAcrossPieces();
    void restReadWhereTheLinesDiffer();
    void linesChangedInPlaceAreReadAlone_data();
    void linesChangedInPlaceAreReadAlone();
    void tailComparedFromTheEnd();
    void changesAtBothEndsAndBetweenAreReadAlone_data();
    void changesAtBothEndsAndBetweenAreReadAlone();

private:
    bool Holds(const QByteArray& file, const QByteArray& loaded)
    {
        const QString path = m_dir->filePath("CvTable");
        WriteBytes(path, file);
        TStringList lines;
        lines.SetText(Bytes(loaded));
        const TTableFile table(path.toStdString(), path.toStdString());
        return table.Holds(lines);
    }
    // The file's lines as a save of a changed file holds them: the loaded
    // lines up to where the file leaves them, then the rest as read.
    // `head`: how many lines the comparison found the same.
    std::optional<std::vector<std::string>> Rebuilt(const QByteArray& file, const QByteArray& loaded, int& head)
    {
        const QString path = m_dir->filePath("CvTable");
        WriteBytes(path, file);
        TStringList lines;
        lines.SetText(Bytes(loaded));
        lines.Share();
        const TTableFile table(path.toStdString(), path.toStdString());
        const TLinesCompared compared = table.Compare(lines);
        head = compared.head;
        if (compared.same)
            return lines.ToVector();
        // Built on the loaded lines, reading only those that differ at the
        // same places from either end: the same lines, none when a NUL is
        // there, whatever the bound and whether the tail is known.
        TByteBuffer whole = table.BytesFrom(0);
        const bool nul = whole.View().find('\0') != std::string_view::npos;
        TStringList fileLines;
        fileLines.SetText(whole.View());
        for (const TLinesCompared& ends : {compared, table.CompareTail(lines, compared)}) {
            for (const int bound : {1 << 20, 1}) {
                const std::optional<TTheirLines> around = table.LinesAround(lines, ends, bound, 1 << 30);
                if (nul) {
                    if (around)
                        return std::vector<std::string>{"LinesAround read past a NUL"};
                    continue;
                }
                if (!around)
                    return std::vector<std::string>{"LinesAround gave nothing"};
                std::vector<std::string> both = around->lines.ToVector();
                const std::vector<std::string> after = around->after.ToVector();
                both.insert(both.end(), after.begin(), after.end());
                if (both != fileLines.ToVector())
                    return std::vector<std::string>{"LinesAround gave other lines"};
            }
        }
        TByteBuffer rest = table.BytesFrom(compared.restOffset);
        if (rest.View().find('\0') != std::string_view::npos)
            return std::nullopt;
        TStringList rebuilt = lines.Head(compared.head);
        rebuilt.AppendText(std::move(rest));
        return rebuilt.ToVector();
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

QByteArray RandomText(QRandomGenerator& rng, bool withNul)
{
    static const char special[] = {'\r', '\n', '=', 'a'};
    QByteArray bytes;
    const int size = int(rng.bounded(40));
    for (int i = 0; i < size; ++i)
        bytes += rng.bounded(2) ? special[rng.bounded(4)] : char(withNul ? rng.bounded(256) : 1 + rng.bounded(255));
    return bytes;
}

TStringList LinesOf(const QByteArray& bytes)
{
    TStringList lines;
    lines.SetText(Bytes(bytes));
    return lines;
}

} // namespace

// Random files against random loaded texts, and against themselves: the
// file holds the lines exactly when splitting both gives the same lines.
// A NUL in the file never counts as the same (the file is then read whole
// and refused).
void TestTableFile::holdsAgreesWithTheLineRule()
{
    QRandomGenerator rng(2024);
    for (int round = 0; round < 1000; ++round) {
        const QByteArray file = RandomText(rng, round % 5 == 0);
        const QByteArray loaded = round % 3 == 0 ? file : RandomText(rng, false);
        const bool nul = file.contains('\0');
        const bool same = !nul && LinesOf(file) == LinesOf(loaded);
        QVERIFY2(Holds(file, loaded) == same,
                 qPrintable(file.toPercentEncoding() + " / " + loaded.toPercentEncoding()));
    }
}

void TestTableFile::lineEndsAcrossPieces_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("loaded");
    QTest::addColumn<bool>("holds");

    // The file is read 256 KiB at a time.
    const QByteArray before(256 * 1024 - 1, 'x');
    QTest::newRow("CR LF split over two pieces") << before + "\r\nb" << before + "\nb" << true;
    QTest::newRow("two CRs over two pieces: an empty line") << before + "\r\rb" << before + "\n\nb" << true;
    QTest::newRow("an empty line is not a CR LF") << before + "\r\rb" << before + "\r\nb" << false;
    QTest::newRow("a line running over a piece") << before + "yz\r\n" << before + "yz" << true;
    QTest::newRow("longer than loaded, over a piece") << before + "yz" << before + "y" << false;
    QTest::newRow("the piece ends a line") << before + "\n" << before << true;
}

void TestTableFile::lineEndsAcrossPieces()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, loaded);
    QFETCH(bool, holds);
    QCOMPARE(Holds(file, loaded), holds);
    QCOMPARE(LinesOf(file) == LinesOf(loaded), holds);
}

// Random files against random loaded texts, with a common start now and
// then: the loaded lines before the place the comparison gives, and the
// file read from there, are the file's lines, whatever the line ends. A
// NUL is always in the part read.
void TestTableFile::restReadWhereTheLinesDiffer()
{
    QRandomGenerator rng(21);
    const QByteArray before(256 * 1024 - 2, 'x');
    for (int round = 0; round < 1000; ++round) {
        QByteArray common = RandomText(rng, false);
        if (round % 7 == 0)
            common.prepend(before); // the difference in the second piece
        const QByteArray file = common + RandomText(rng, round % 5 == 0);
        const QByteArray loaded = round % 4 == 0 ? file : common + RandomText(rng, false);
        int head = -1;
        const auto rebuilt = Rebuilt(file, loaded, head);
        const QByteArray name = file.right(60).toPercentEncoding() + " / " + loaded.right(60).toPercentEncoding();
        if (file.contains('\0')) {
            QVERIFY2(!rebuilt, name.constData());
            continue;
        }
        QVERIFY2(rebuilt, name.constData());
        const std::vector<std::string> fileLines = LinesOf(file).ToVector();
        QVERIFY2(*rebuilt == fileLines, name.constData());
        // Only the lines after those the two have in common were read.
        const std::vector<std::string> loadedLines = LinesOf(loaded).ToVector();
        const auto same = std::mismatch(fileLines.begin(), fileLines.end(), loadedLines.begin(), loadedLines.end());
        QVERIFY2(head == same.first - fileLines.begin(), name.constData());
    }
}

void TestTableFile::linesChangedInPlaceAreReadAlone_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("read"); // lines of the file that are not the loaded ones
    QTest::newRow("first line changed") << QByteArray("a=X\r\nb=2\r\nc=3\r\nd=4\r\n") << 1;
    QTest::newRow("two changed, LF line ends") << QByteArray("a=1\nb=Y\nc=3\nd=Z\n") << 2;
    QTest::newRow("changed and added") << QByteArray("a=1\r\nB=2\r\nc=3\r\nd=4\r\ne=5\r\nf=6") << 3;
    QTest::newRow("last lines gone") << QByteArray("a=1\r\nb=X\r\n") << 1;
    QTest::newRow("a line inserted at the top") << QByteArray("z=0\r\na=1\r\nb=2\r\nc=3\r\nd=4\r\n") << 1;
    QTest::newRow("empty lines, CR alone") << QByteArray("a=1\r\r\nc=3\rd=4") << 1;
    QTest::newRow("more changed than the bound") << QByteArray("A=1\r\nB=2\r\nC=3\r\nD=4\r\n") << 4;
}

// A table whose lines another program changed in place: with a bound of
// three lines, only those are read and the rest are the loaded lines,
// shared; a line inserted moves the lines after it, which then agree with
// the loaded ones from the end.
void TestTableFile::linesChangedInPlaceAreReadAlone()
{
    QFETCH(QByteArray, file);
    QFETCH(int, read);
    const QString path = m_dir->filePath("CvTable");
    WriteBytes(path, file);
    TStringList lines;
    lines.SetText("a=1\r\nb=2\r\nc=3\r\nd=4\r\n");
    lines.Share();
    const TTableFile table(path.toStdString(), path.toStdString());
    const TLinesCompared compared = table.Compare(lines);
    QVERIFY(!compared.same);
    const std::optional<TTheirLines> around = table.LinesAround(lines, table.CompareTail(lines, compared), 3, 1 << 20);
    QVERIFY(around);
    std::vector<std::string> both = around->lines.ToVector();
    const std::vector<std::string> after = around->after.ToVector();
    both.insert(both.end(), after.begin(), after.end());
    QCOMPARE(both, LinesOf(file).ToVector());
    // The lines kept are the loaded ones themselves.
    const char* first = lines[0].data();
    const char* last = lines[lines.Count() - 1].data() + lines[lines.Count() - 1].size();
    int own = 0;
    for (const TStringList* list : {&around->lines, &around->after}) {
        for (const std::string_view line : *list)
            own += line.data() < first || line.data() >= last;
    }
    QCOMPARE(own, read);
}

// Random files against random loaded texts sharing a start, an end, both
// or neither, now and then across the pieces the file is read in: the
// tail found from the end is the longest that leaves the head alone, and
// the file's lines are the head, the bytes between head and tail, and the
// loaded table's last lines, or those taken around the differences. A NUL
// is always among the bytes read.
void TestTableFile::tailComparedFromTheEnd()
{
    QRandomGenerator rng(33);
    const QByteArray block = QByteArray("k=") + QByteArray(256 * 1024, 'x') + "\r\n";
    int tails = 0;
    for (int round = 0; round < 1000; ++round) {
        QByteArray start = round % 3 ? RandomText(rng, false) : QByteArray();
        QByteArray end = round % 4 ? RandomText(rng, false) : QByteArray();
        if (round % 5 == 0)
            end.prepend(block); // the end spans pieces
        if (round % 11 == 0)
            end.append(QByteArray(300 * 1024, 'y')); // and its last line too
        if (!start.isEmpty() && !start.endsWith('\n') && !start.endsWith('\r'))
            start += rng.bounded(2) ? "\r\n" : "\n";
        const QByteArray file = start + RandomText(rng, round % 7 == 0) + "\n" + end;
        const QByteArray loaded = round % 9 == 0 ? file : start + RandomText(rng, false) + "\r\n" + end;
        const QByteArray name = file.left(40).toPercentEncoding() + " / " + loaded.left(40).toPercentEncoding();

        const QString path = m_dir->filePath("CvTable");
        WriteBytes(path, file);
        TStringList lines = LinesOf(loaded);
        lines.Share();
        const TTableFile table(path.toStdString(), path.toStdString());
        const TLinesCompared compared = table.Compare(lines);
        if (compared.same)
            continue;
        const TLinesCompared ends = table.CompareTail(lines, compared);
        QCOMPARE(ends.head, compared.head);
        QCOMPARE(ends.restOffset, compared.restOffset);

        const std::vector<std::string> fileLines = LinesOf(file).ToVector();
        const std::vector<std::string> loadedLines = lines.ToVector();
        const int n = int(loadedLines.size());
        const int m = int(fileLines.size());
        int longest = 0;
        if (!file.contains('\0')) {
            while (longest < std::min(n, m) - ends.head && loadedLines[n - 1 - longest] == fileLines[m - 1 - longest])
                ++longest;
            QVERIFY2(ends.tail == longest, name.constData());
        }
        QVERIFY2(ends.tail == 0 || ends.tailOffset >= ends.restOffset, name.constData());
        tails += ends.tail > 0;

        TByteBuffer middle = table.BytesFrom(ends.restOffset, ends.tailOffset);
        if (file.contains('\0'))
            QVERIFY2(middle.View().find('\0') != std::string_view::npos, name.constData());
        // Lines taken around the differences, with loose and tight bounds.
        for (const int bound : {1 << 20, 1}) {
            const std::optional<TTheirLines> around = table.LinesAround(lines, ends, bound, 1 << 30);
            if (file.contains('\0')) {
                QVERIFY2(!around, name.constData());
                continue;
            }
            QVERIFY2(around, name.constData());
            std::vector<std::string> whole = around->lines.ToVector();
            const std::vector<std::string> after = around->after.ToVector();
            whole.insert(whole.end(), after.begin(), after.end());
            QVERIFY2(whole == fileLines, name.constData());
        }
        if (file.contains('\0'))
            continue;
        TStringList read = lines.Head(ends.head);
        read.AppendText(std::move(middle));
        std::vector<std::string> rebuilt = read.ToVector();
        QVERIFY2(int(rebuilt.size()) == m - ends.tail, name.constData());
        rebuilt.insert(rebuilt.end(), loadedLines.end() - ends.tail, loadedLines.end());
        QVERIFY2(rebuilt == fileLines, name.constData());
    }
    QVERIFY(tails > 300);
}

void TestTableFile::changesAtBothEndsAndBetweenAreReadAlone_data()
{
    QTest::addColumn<QByteArray>("change"); // what another program did to the 2000 lines "kN=N"
    QTest::addColumn<int>("read");          // lines of the file that are not the loaded ones
    QTest::newRow("ends changed, a line inserted between") << QByteArray("ends+insert") << 3;
    QTest::newRow("ends changed, a line deleted between") << QByteArray("ends+delete") << 2;
    QTest::newRow("a line inserted at the top, the last changed") << QByteArray("top+last") << 2;
    QTest::newRow("lines changed near both ends, LF line ends") << QByteArray("near+lf") << 6;
}

// A large table that another program changed at both ends and in between:
// only the lines that differ are read, and all the others are the loaded
// table's own, shared, although lines inserted or deleted between moved
// them.
void TestTableFile::changesAtBothEndsAndBetweenAreReadAlone()
{
    QFETCH(QByteArray, change);
    QFETCH(int, read);
    const int n = 2000;
    QByteArray loaded;
    QList<QByteArray> fileLines;
    for (int i = 0; i < n; ++i) {
        const QByteArray line = "k" + QByteArray::number(i) + "=" + QByteArray::number(i);
        loaded += line + "\r\n";
        fileLines << line;
    }
    if (change.startsWith("ends")) {
        fileLines[0] = "k0=zero";
        fileLines[n - 1] = "k1999=fine";
        if (change.endsWith("insert"))
            fileLines.insert(n / 2, "nuova=1");
        else
            fileLines.removeAt(n / 2);
    } else if (change == "top+last") {
        fileLines[n - 1] = "k1999=fine";
        fileLines.prepend("nuova=1");
    } else {
        fileLines[1] = "k1=uno";
        fileLines[3] = "k3=tre";
        fileLines[n - 2] = "k1998=x";
        fileLines[n - 4] = "k1996=y";
        fileLines.insert(n / 3, "nuova=1");
        fileLines.removeAt(n / 2);
        fileLines.insert(n / 2, "nuova=2");
    }
    const QByteArray lineEnd = change.endsWith("lf") ? "\n" : "\r\n";
    const QString path = m_dir->filePath("CvTable");
    WriteBytes(path, fileLines.join(lineEnd) + lineEnd);
    TStringList lines;
    lines.SetText(Bytes(loaded));
    lines.Share();
    const TTableFile table(path.toStdString(), path.toStdString());
    const TLinesCompared ends = table.CompareTail(lines, table.Compare(lines));
    const std::optional<TTheirLines> around = table.LinesAround(lines, ends, 16, 1 << 20);
    QVERIFY(around);
    std::vector<std::string> whole = around->lines.ToVector();
    const std::vector<std::string> after = around->after.ToVector();
    whole.insert(whole.end(), after.begin(), after.end());
    QCOMPARE(ToQList(whole), fileLines);
    // The lines not read are the loaded ones themselves.
    const char* first = lines[0].data();
    const char* last = lines[n - 1].data() + lines[n - 1].size();
    int own = 0;
    for (const TStringList* list : {&around->lines, &around->after}) {
        for (const std::string_view line : *list)
            own += line.data() < first || line.data() >= last;
    }
    QCOMPARE(own, read);
}

QTEST_GUILESS_MAIN(TestTableFile)
#include "tst_tablefile.moc"
