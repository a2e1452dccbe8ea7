// A spool's coverage: every byte's count and its first occurrence (page,
// line within the page, column, the context on its line) as the slow
// reference finds them, for small texts of every kind of line and page end
// and for texts of many pieces, where pages, lines, CR LF pairs and form
// feeds straddle the pieces; and a file that cannot be read gives its
// reason.

#include "coveragecount.h"
#include "referencecoverage.h"
#include "sequencespans.h"
#include "spoolfixture.h"
#include "scratchdir.h"
#include "testbytes.h"

#include <QtTest>

#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

void Compare(const TSpoolCoverage& got, const TSpoolCoverage& want)
{
    for (int b = 0; b < 256; ++b) {
        const QByteArray what = QByteArray::number(b);
        QVERIFY2(got.count[b] == want.count[b], what.constData());
        if (!want.count[b])
            continue;
        QCOMPARE(got.first[static_cast<unsigned char>(b)].page, want.first[static_cast<unsigned char>(b)].page);
        QCOMPARE(got.first[static_cast<unsigned char>(b)].line, want.first[static_cast<unsigned char>(b)].line);
        QCOMPARE(got.first[static_cast<unsigned char>(b)].column, want.first[static_cast<unsigned char>(b)].column);
        QCOMPARE(QByteArray::fromStdString(got.first[static_cast<unsigned char>(b)].before), QByteArray::fromStdString(want.first[static_cast<unsigned char>(b)].before));
        QCOMPARE(QByteArray::fromStdString(got.first[static_cast<unsigned char>(b)].after), QByteArray::fromStdString(want.first[static_cast<unsigned char>(b)].after));
    }
}

// A text of `size` bytes: lines of varied length and line ends, pages of
// varied length, a few bytes that first show late, form feeds inside lines.
std::string Generated(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string text;
    text.reserve(size + 100);
    while (text.size() < size) {
        const int length = static_cast<int>(random() % 120);
        for (int i = 0; i < length; ++i) {
            const unsigned r = random() % 1000;
            char c = static_cast<char>('a' + r % 26);
            if (r < 3)
                c = static_cast<char>(0x80 + random() % 0x7F); // rare
            else if (r < 5)
                c = '\f';
            else if (r < 30)
                c = ' ';
            else if (r < 32)
                c = '\t';
            text += c;
        }
        const unsigned end = random() % 100;
        if (end < 3)
            text += '\f';
        text += end % 4 == 0 ? "\n" : end % 4 == 1 ? "\r" : "\r\n";
    }
    // Bytes that show only near the end, past many pieces.
    text += "late \xFE\xFD\x01 bytes\f\r\n\xFC";
    return text;
}

} // namespace

class TestCoverageCount : public QObject {
    Q_OBJECT

private slots:
    void smallTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("one line") << QByteArray("abc\xE0 def");
        QTest::newRow("line ends") << QByteArray("ab\r\ncd\rx\xE8\n\ny\xE8z\r\n");
        QTest::newRow("lf cr is two") << QByteArray("a\n\rb\xE9");
        QTest::newRow("pages") << QByteArray("p1\f\r\nline1\r\n\xE0 on 2\f\nthird\xE0\f");
        QTest::newRow("form feed inside a line") << QByteArray("a\fb\r\nc\f\r\nd\f");
        QTest::newRow("form feed then end") << QByteArray("x\f");
        QTest::newRow("page starts with its line end") << QByteArray("a\f\r\n\r\n\xF1");
        QTest::newRow("long line context") << QByteArray("0123456789012345678901234567890\xE0" "0123456789012345678901234567\f\r\n");
        QTest::newRow("context cut at final form feed") << QByteArray("ab\xE0" "cd\f\r\nx");
        QTest::newRow("nul ends the text") << QByteArray("ab\xE0" "c\0\xE1zz", 8);
        QTest::newRow("tabs and controls") << QByteArray("\x1B(s\tA\x7F\x00", 7);
        QTest::newRow("empty lines only") << QByteArray("\r\n\r\n");
    }
    void smallTexts()
    {
        QFETCH(QByteArray, text);
        TScratchDir dir;
        for (const bool container : {false, true}) {
            const QString path = dir.filePath(container ? "s.spool" : "s.txt");
            WriteBytes(path, container ? Container("K=V", text) : "HEADER\r\n" + text);
            const TSpoolCoverage got = CountCoverage(path.toStdString());
            QVERIFY2(got.Readable(), got.error.c_str());
            Compare(got, ReferenceCoverage(Bytes(text)));
            if (QTest::currentTestFailed())
                return;
        }
    }

    void manyPieces_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("3 pieces") << 700 * 1024 << 1u;
        QTest::newRow("10 pieces") << 2600 * 1024 << 2u;
        QTest::newRow("one page over many pieces") << -1 << 3u;
    }
    void manyPieces()
    {
        QFETCH(int, size);
        QFETCH(unsigned, seed);
        std::string text;
        if (size < 0) {
            // No form feed at all: one page of about 1.5 MB.
            text = Generated(1500 * 1024, seed);
            for (char& c : text)
                if (c == '\f')
                    c = '.';
        } else {
            text = Generated(static_cast<std::size_t>(size), seed);
        }
        TScratchDir dir;
        const QString path = dir.filePath("big.spool");
        WriteBytes(path, Container("K=V", QByteArray::fromStdString(text)));
        const TSpoolCoverage got = CountCoverage(path.toStdString());
        QVERIFY2(got.Readable(), got.error.c_str());
        Compare(got, ReferenceCoverage(text));
    }

    // Pages, lines and columns as each rule makes them: the form feeds it
    // breaks by neither counted nor cells.
    void pageRules_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("form feed at starts") << QByteArray("\fHEAD\xE0\r\nline\r\n\fHEAD2 x\xE1\f\r\n\fp3\f\fz\xE2");
        QTest::newRow("form feed at ends") << QByteArray("a\xE0\f\r\nb\f\r\nc\xE1\r\n");
        QTest::newRow("both on one line") << QByteArray("x\r\n\fmid\xE0\f\r\n\fnext\xE1\r\n\f\r\nlone\xE2");
        QTest::newRow("lone form feeds") << QByteArray("\f\r\n\f\r\na\xE0\r\n\f\r\n\f\r\nb\xE1");
        QTest::newRow("form feed in the middle") << QByteArray("ab\fcd\xE0\r\n\fe\ff\r\n");
        QTest::newRow("asa") << QByteArray("1TITLE\xE0\r\n ROW\r\n0ROW\xE1\r\n1PAGE 2\xE2\r\n+OVER\r\n1\r\n-x\xE3");
        QTest::newRow("empty lines") << QByteArray("\r\n\r\n\f\r\n\r\n\fq\xE0\r\n\r\n");
        QTest::newRow("context by the rule") << QByteArray("\fab\xE0" "cd\f\r\nx\xE1\f");
    }
    void pageRules()
    {
        QFETCH(QByteArray, text);
        TScratchDir dir;
        const QString path = dir.filePath("s.spool");
        WriteBytes(path, Container("K=V", text));
        for (const TPageBreak kind : TPageRule::All()) {
            const TPageRule rule(kind);
            const TSpoolCoverage got = CountCoverage(path.toStdString(), {}, {rule, TSequenceSet::None});
            QVERIFY2(got.Readable(), got.error.c_str());
            Compare(got, ReferenceCoverage(Bytes(text), rule));
            if (QTest::currentTestFailed()) {
                qWarning() << "rule" << rule.Name().data();
                return;
            }
        }
    }

    // The same over many pieces, lines that start with a form feed among them.
    void pageRulesOverManyPieces()
    {
        std::string text = Generated(900 * 1024, 7);
        // Some lines start with a form feed, some with "1".
        for (std::size_t i = 1; i < text.size(); ++i)
            if (text[i - 1] == '\n' && (i % 13 == 0 || i % 17 == 0))
                text[i] = i % 13 == 0 ? '\f' : '1';
        TScratchDir dir;
        const QString path = dir.filePath("big.spool");
        WriteBytes(path, Container("K=V", QByteArray::fromStdString(text)));
        for (const TPageBreak kind : TPageRule::All()) {
            const TPageRule rule(kind);
            const TSpoolCoverage got = CountCoverage(path.toStdString(), {}, {rule, TSequenceSet::None});
            QVERIFY2(got.Readable(), got.error.c_str());
            Compare(got, ReferenceCoverage(text, rule));
            if (QTest::currentTestFailed()) {
                qWarning() << "rule" << rule.Name().data();
                return;
            }
        }
    }

    // With PCL sequences told apart: a byte only inside them is counted as
    // inside; a byte inside and outside has its first occurrence outside.
    void sequencesApart()
    {
        // Page 1: ESC ( s 3 B, then raster data of 4 bytes holding é and ü;
        // "ok" and, on page 2 (after a form feed that ends a line), "xé" with
        // é outside.
        const QByteArray text = "\x1B(s3Bok\x1B*b4W\xE9\xFC\xE9z end\f\r\nline\r\nx\xE9\r\n";
        TScratchDir dir;
        const QString path = dir.filePath("p.txt");
        WriteBytes(path, "H\r\n" + text);
        for (const TPageBreak kind : {TPageBreak::End, TPageBreak::Start}) {
            const TSpoolCoverage got = CountCoverage(path.toStdString(), {}, {TPageRule(kind), TSequenceSet::Pcl});
            QVERIFY2(got.Readable(), got.error.c_str());
            QCOMPARE(got.count[0xE9], std::uint64_t(3));
            QCOMPARE(got.inSequences[0xE9], std::uint64_t(2));
            QCOMPARE(got.count[0xFC], std::uint64_t(1));
            QCOMPARE(got.inSequences[0xFC], std::uint64_t(1));
            QVERIFY(!got.HoldsOutside(0xFC));
            QVERIFY(got.HoldsOutside(0xE9));
            QVERIFY(got.HoldsOutside('o'));
            QCOMPARE(got.inSequences[0x1B], std::uint64_t(2));
            const TFirstOccurrence& e9 = got.first[0xE9];
            const std::uint64_t page = kind == TPageBreak::End ? 2 : 1;
            QCOMPARE(e9.page, page);
            QCOMPARE(e9.line, kind == TPageBreak::End ? std::uint64_t(2) : std::uint64_t(3));
            QCOMPARE(e9.column, std::uint64_t(2));
            QCOMPARE(QByteArray::fromStdString(e9.before), QByteArray("x"));
            // Only inside: its first occurrence there.
            QCOMPARE(got.first[0xFC].page, std::uint64_t(1));
            QCOMPARE(got.first[0xFC].column, std::uint64_t(14));
        }
        // The default reading does not tell them apart.
        const TSpoolCoverage plain = CountCoverage(path.toStdString());
        QCOMPARE(plain.inSequences[0xE9], std::uint64_t(0));
        QCOMPARE(plain.first[0xE9].column, std::uint64_t(13));
    }

    // A form feed that begins a page inside a sequence's data is not
    // shown, so it is no form feed inside sequences: the one outside, in
    // the middle of a line, is still to convert.
    void formFeedInsideDataByAnotherRule()
    {
        TScratchDir dir;
        const QString path = dir.filePath("f.txt");
        WriteBytes(path, "H\r\n\x1B*b3W\r\n\fzok a\fb\r\n");
        const TSpoolCoverage start = CountCoverage(path.toStdString(), {}, {TPageRule(TPageBreak::Start), TSequenceSet::Pcl});
        QCOMPARE(start.count['\f'], std::uint64_t(1));
        QVERIFY(start.HoldsOutside('\f'));
        QCOMPARE(start.first['\f'].page, std::uint64_t(2));
        QCOMPARE(start.first['\f'].line, std::uint64_t(1));
        QCOMPARE(start.first['\f'].column, std::uint64_t(6));
        const TSpoolCoverage end = CountCoverage(path.toStdString(), {}, {TPageRule(), TSequenceSet::Pcl});
        QCOMPARE(end.count['\f'], std::uint64_t(2));
        QCOMPARE(end.inSequences['\f'], std::uint64_t(1));
        QCOMPARE(end.first['\f'].page, std::uint64_t(1));
        QCOMPARE(end.first['\f'].line, std::uint64_t(2));
        QCOMPARE(end.first['\f'].column, std::uint64_t(7));
    }

    // Raster data over many pieces, its bytes line ends and form feeds
    // among them: é shows inside the data from the start and outside only
    // at the very end, where the grid shows the last byte.
    void sequencesOverManyPieces()
    {
        std::mt19937 random(11);
        std::string text;
        while (text.size() < 1200 * 1024) {
            text += "row " + std::to_string(text.size()) + "\r\n";
            if (random() % 3 == 0) {
                text += "\x1B*b200W";
                for (int i = 0; i < 200; ++i) {
                    const unsigned r = random() % 10;
                    text += r == 0 ? '\xE9' : r == 1 ? '\xFC' : r == 2 ? '\n' : r == 3 ? '\f' : r == 4 ? '\r' : 'q';
                }
                text += "\r\n";
            }
        }
        text += "\fx\xB5\r\n"; // the marker, standing for the é outside
        TScratchDir dir;
        const QString path = dir.filePath("raster.spool");
        std::string written = text;
        written[written.size() - 3] = '\xE9';
        WriteBytes(path, Container("K=V", QByteArray::fromStdString(written)));
        for (const TPageBreak kind : TPageRule::All()) {
            const TPageRule rule(kind);
            const TSpoolCoverage got = CountCoverage(path.toStdString(), {}, {rule, TSequenceSet::Pcl});
            QVERIFY2(got.Readable(), got.error.c_str());
            QVERIFY(!got.HoldsOutside(0xFC));
            QCOMPARE(got.inSequences[0xE9], got.count[0xE9] - 1);
            const TFirstOccurrence want = ReferenceCoverage(text, rule).first[0xB5];
            QCOMPARE(got.first[0xE9].page, want.page);
            QCOMPARE(got.first[0xE9].line, want.line);
            QCOMPARE(got.first[0xE9].column, want.column);
            QCOMPARE(QByteArray::fromStdString(got.first[0xE9].before), QByteArray::fromStdString(want.before));
        }
    }

    // ESC/P bit images whose nH and data hold NULs, and ESC x 0, over many
    // pieces: those NULs do not end the text, the first NUL outside them
    // does; é shows outside only at the end, before that NUL.
    void nulsInsideSequencesOverManyPieces()
    {
        std::mt19937 random(13);
        std::string text;
        while (text.size() < 1200 * 1024) {
            text += "row " + std::to_string(text.size()) + "\r\n";
            if (random() % 3 == 0) {
                text += std::string("\x1bx\0\x1bK\x40\0", 7);
                for (int i = 0; i < 64; ++i) {
                    const unsigned r = random() % 8;
                    text += r == 0 ? '\xE9' : r == 1 ? '\0' : r == 2 ? '\n' : r == 3 ? '\f' : 'q';
                }
                text += "\r\n";
            }
        }
        text += "\fx\xE9\r\n";
        const std::size_t end = text.size();
        text += std::string("\0\xA7\r\n", 4); // past the text's end
        QCOMPARE(SequenceTextEnd(TSequenceSet::Escp, text), end);
        TScratchDir dir;
        const QString path = dir.filePath("escp.spool");
        WriteBytes(path, Container("K=V", QByteArray::fromStdString(text)));
        for (const TPageBreak kind : TPageRule::All()) {
            const TPageRule rule(kind);
            const TSpoolCoverage got = CountCoverage(path.toStdString(), {}, {rule, TSequenceSet::Escp});
            QVERIFY2(got.Readable(), got.error.c_str());
            const TSpoolCoverage want = ReferenceCoverage(text, rule, end);
            QCOMPARE(got.count, want.count);
            QVERIFY(got.count[0] > 0);
            QCOMPARE(got.inSequences[0], got.count[0]);
            QCOMPARE(got.count[0xA7], std::uint64_t(0));
            QCOMPARE(got.inSequences[0xE9], got.count[0xE9] - 1);
            // é's first occurrence outside is the last line's: where the
            // reference puts a marker standing for it.
            std::string marked = text;
            marked[end - 3] = '\xB5';
            const TFirstOccurrence at = ReferenceCoverage(marked, rule, end).first[0xB5];
            QCOMPARE(got.first[0xE9].page, at.page);
            QCOMPARE(got.first[0xE9].line, at.line);
            QCOMPARE(got.first[0xE9].column, at.column);
        }
    }

    void identityOfTheFileRead()
    {
        TScratchDir dir;
        const QString path = dir.filePath("a.txt");
        WriteBytes(path, "H\r\nx\xE0\r\n");
        const TSpoolCoverage got = CountCoverage(path.toStdString());
        QCOMPARE(got.identity, *IdentityOfPath(path.toStdString()));
    }

    void unreadable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "none.txt" << QByteArray() << "file inesistente";
        QTest::newRow("bad container") << "bad.spool" << QByteArray("LEAD\xFF\xFF\xFF\x7F") << "";
    }
    void unreadable()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        TScratchDir dir;
        const QString path = dir.filePath(name);
        if (!bytes.isEmpty())
            WriteBytes(path, bytes);
        const TSpoolCoverage got = CountCoverage(path.toStdString());
        QVERIFY(!got.Readable());
        QVERIFY(QString::fromStdString(got.error).contains(reason));
        QVERIFY(std::all_of(got.count.begin(), got.count.end(), [](std::uint64_t n) { return n == 0; }));
        // The file refused is known by its identity, as one counted is: it
        // is counted again when it changes, not every time it is looked at.
        const std::optional<TFileIdentity> identity = IdentityOfPath(path.toStdString());
        QCOMPARE(got.identity, identity.value_or(TFileIdentity{}));
    }

    // The window holds a ".spool" for a moment while it opens it: the count
    // waits for it; a spool held for longer is in use.
    void spoolHeldForAMoment()
    {
        TScratchDir dir;
        const QString path = dir.filePath("held.spool");
        WriteBytes(path, Container("H", "x\xA7"));
        const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        std::thread release([fd] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::flock(fd, LOCK_UN);
        });
        const TSpoolCoverage got = CountCoverage(path.toStdString());
        release.join();
        QVERIFY2(got.Readable(), got.error.c_str());
        QCOMPARE(got.count[0xA7], std::uint64_t(1));
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        const TSpoolCoverage held = CountCoverage(path.toStdString());
        ::close(fd);
        QVERIFY(QString::fromStdString(held.error).contains("in uso"));
        // Held is no trait of the file: it is counted again, whatever its identity.
        QCOMPARE(held.identity, TFileIdentity{});
    }

    void unreadableFolderPermission()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        TScratchDir dir;
        const QString path = dir.filePath("locked.txt");
        WriteBytes(path, "H\r\nabc\r\n");
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        const TSpoolCoverage got = CountCoverage(path.toStdString());
        QVERIFY(QString::fromStdString(got.error).contains("permesso negato"));
    }
};

QTEST_GUILESS_MAIN(TestCoverageCount)
#include "tst_coveragecount.moc"
