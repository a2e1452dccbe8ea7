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

QTEST_GUILESS_MAIN(TestTableFile)
#include "tst_tablefile.moc"
