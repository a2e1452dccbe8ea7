// --inventory and --convert, byte for byte, on a small fixture: two spools
// (a ".txt" and a ".spool"), a table with a duplicate entry, the entry of
// "=", lines that are not entries, replacements of several bytes and an
// empty one; pages ending with a form feed and a form feed inside a line.
// The commands run in the process, with the code the program runs.

#include "appfolder.h"
#include "conversiontable.h"
#include "commandrun.h"
#include "spoolfixture.h"
#include "../testbytes.h"

#include <QDir>
#include <QtTest>

#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pages: "Caffé = 1€" and ESC "Éfine" ending with a form feed; "pag2 é"
// ending with one; "x", a form feed, "y".
const QByteArray kUno = "H=1\r\nCaff\xE9 = 1\x80\r\n\x1B\xC9" "fine\f\r\npag2 \xE9\f\r\nx\fy\r\n";
// Pages: "ÉÉ ù" and a line of a form feed alone; "Z".
const QByteArray kDueText = "\xC9\xC9 \xF9\r\n\f\r\nZ";
// Pages that begin with a form feed: "TITOLO 1" and "riga"; "TITOLO 2" and
// "x", a form feed, "y". Read by the default rule, one page.
const QByteArray kInizio = "H=3\r\n\fTITOLO 1\r\nriga\r\n\fTITOLO 2\r\nx\fy\r\n";
// The last two entries cover the other line endings: the line of 0x80 closes with a bare LF, that
// of 0xA4 with the end of the file. 0xA4 occurs in neither spool, so no inventory row may show it:
// the report lists the bytes found, not the entries of the table.
const QByteArray kTable = "\xE9=e'\r\n"
                          "\xE9=E\r\n"      // a second entry: the first wins
                          "==uguale\r\n"    // the entry of "="
                          "ab=x\r\n"        // not entries: two bytes, none, no "="
                          "=vuoto\r\n"
                          "senza uguale\r\n"
                          "\x1B=\r\n"       // replaced by nothing
                          "\x80=EUR\n"
                          "\xA4=\xA4";

const QByteArray kBozza("H\r\n\x1bx\0Bozza\r\n\f\r\n\x1bK\x01\0\xf9\xe8 fine\r\n\0\xf2", 31);
const QByteArray kTitle = "codice\thex\tcarattere\toccorrenze\tprima_pagina\tin_tabella\tsostituzione\n";

// U+240C and U+241B, the control pictures of form feed and escape, in UTF-8.
const QByteArray kFormFeedPicture = "\xE2\x90\x8C";
const QByteArray kEscapePicture = "\xE2\x90\x9B";

} // namespace

class TestSpoolCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void output_data();
    void output();
    void namesThatAreNotUtf8ReachTheReaders();
    void linkOfAnotherUserIsRefused();
    void headerPastTheBoundIsRefused();

private:
    TCurrentScratchDir m_current;
};

void TestSpoolCommands::initTestCase()
{
    m_current.Enter();
    QDir().mkpath(QStringLiteral("spool"));
    WriteBytes(QStringLiteral("spool/uno.txt"), kUno);
    WriteBytes(QStringLiteral("spool/due.spool"), Container("H=2", kDueText));
    WriteBytes(QStringLiteral("spool/inizio.txt"), kInizio);
    WriteBytes(QStringLiteral("CvTable"), kTable);
    WriteBytes(QStringLiteral("nul table"), QByteArray("a=b\r\n\0c=d", 9));
    WriteBytes(QStringLiteral("spool/bad.spool"), QByteArray("SPL1\x05"));
    // A PCL raster row of two bytes, then text.
    WriteBytes(QStringLiteral("spool/immagine.txt"), "H\r\n\x1b*b2W\xb0\xb1ok\xb0\r\n");
    // ESC/P: draft mode ESC x 0, a page, a bit image whose nH and data are
    // NULs, then a NUL of the text and bytes past its end.
    WriteBytes(QStringLiteral("spool/bozza.txt"), kBozza);
}

void TestSpoolCommands::cleanupTestCase() { m_current.Leave(); }

void TestSpoolCommands::output_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("status");

    const QStringList both = {"spool/uno.txt", "spool/due.spool"};
    const QByteArray rows[] = {
        "12\t0C\t" + kFormFeedPicture + "\t1\tuno.txt:3\tno\t\n",
        "27\t1B\t" + kEscapePicture + "\t1\tuno.txt:1\ts\xC3\xAC\t\n",
        "32\t20\t \t4\tuno.txt:1\tno\t\n",
        "49\t31\t1\t1\tuno.txt:1\tno\t\n",
        "50\t32\t2\t1\tuno.txt:2\tno\t\n",
        "61\t3D\t=\t1\tuno.txt:1\ts\xC3\xAC\tuguale\n",
        "67\t43\tC\t1\tuno.txt:1\tno\t\n",
        "90\t5A\tZ\t1\tdue.spool:2\tno\t\n",
        "97\t61\ta\t2\tuno.txt:1\tno\t\n",
        "101\t65\te\t1\tuno.txt:1\tno\t\n",
        "102\t66\tf\t3\tuno.txt:1\tno\t\n",
        "103\t67\tg\t1\tuno.txt:2\tno\t\n",
        "105\t69\ti\t1\tuno.txt:1\tno\t\n",
        "110\t6E\tn\t1\tuno.txt:1\tno\t\n",
        "112\t70\tp\t1\tuno.txt:2\tno\t\n",
        "120\t78\tx\t1\tuno.txt:3\tno\t\n",
        "121\t79\ty\t1\tuno.txt:3\tno\t\n",
        "128\t80\t\xE2\x82\xAC\t1\tuno.txt:1\ts\xC3\xAC\tEUR\n",
        "201\tC9\t\xC3\x89\t3\tuno.txt:1\tno\t\n",
        "233\tE9\t\xC3\xA9\t2\tuno.txt:1\ts\xC3\xAC\te'\n",
        "249\tF9\t\xC3\xB9\t1\tdue.spool:1\tno\t\n",
    };
    QByteArray all = kTitle;
    for (const QByteArray& row : rows)
        all += row;
    QTest::newRow("inventory of two files") << QStringList{"--inventory"} + both << all << QString() << 0;

    const QByteArray missing = kTitle + rows[0] + rows[18] + rows[20];
    QTest::newRow("--missing") << QStringList{"--inventory", "--missing"} + both << missing << QString() << 0;

    // Files in the other order: the first occurrence moves to the first file given.
    QByteArray reversed = all;
    reversed.replace("201\tC9\t\xC3\x89\t3\tuno.txt:1", "201\tC9\t\xC3\x89\t3\tdue.spool:1");
    reversed.replace("32\t20\t \t4\tuno.txt:1", "32\t20\t \t4\tdue.spool:1");
    QTest::newRow("files in the other order")
        << QStringList{"--inventory", "spool/due.spool", "spool/uno.txt"} << reversed << QString() << 0;

    const QByteArray cp437 = kTitle + rows[0] + "201\tC9\t\xE2\x95\x94\t3\tuno.txt:1\tno\t\n" +
                             "249\tF9\t\xE2\x88\x99\t1\tdue.spool:1\tno\t\n";
    QTest::newRow("code page 437: É is ╔, ù is ∙")
        << QStringList{"--inventory", "--missing", "--codepage", "cp437"} + both << cp437 << QString() << 0;

    // Control sequences counted apart: a column after the occurrences.
    QByteArray escp = "codice\thex\tcarattere\toccorrenze\tin_sequenze\tprima_pagina\tin_tabella\tsostituzione\n";
    for (QByteArray row : rows) {
        QList<QByteArray> fields = row.split('\t');
        // ESC É of uno.txt is one unknown command of two bytes.
        fields.insert(4, fields[0] == "27" || fields[0] == "201" ? "1" : "0");
        escp += fields.join('\t');
    }
    QTest::newRow("--sequences escp") << QStringList{"--inventory", "--sequences", "escp"} + both << escp << QString()
                                      << 0;
    // Counted on all cores, the first occurrence is still that of the first file given.
    QByteArray escpReversed = escp;
    escpReversed.replace("201\tC9\t\xC3\x89\t3\t1\tuno.txt:1", "201\tC9\t\xC3\x89\t3\t1\tdue.spool:1");
    escpReversed.replace("32\t20\t \t4\t0\tuno.txt:1", "32\t20\t \t4\t0\tdue.spool:1");
    QVERIFY(escpReversed != escp);
    QTest::newRow("--sequences escp, files in the other order")
        << QStringList{"--inventory", "--sequences", "escp", "spool/due.spool", "spool/uno.txt"} << escpReversed
        << QString() << 0;
    QTest::newRow("--sequences none as without")
        << QStringList{"--inventory", "--sequences", "none"} + both << all << QString() << 0;
    // The bytes of the bit image are no characters to convert; the one after it is.
    QTest::newRow("--missing leaves out bytes only inside sequences")
        << QStringList{"--inventory", "--missing", "--sequences", "pcl", "spool/immagine.txt"}
        << QByteArray("codice\thex\tcarattere\toccorrenze\tin_sequenze\tprima_pagina\tin_tabella\tsostituzione\n"
                      "176\tB0\t\xC2\xB0\t2\t1\timmagine.txt:1\tno\t\n")
        << QString() << 0;

    // A NUL inside a sequence does not end the text: è on page 2 is counted,
    // ù of the bit image is not to convert, ò past the text's end is no byte of it.
    QTest::newRow("--sequences escp reads past NULs inside sequences")
        << QStringList{"--inventory", "--missing", "--sequences", "escp", "spool/bozza.txt"}
        << QByteArray("codice\thex\tcarattere\toccorrenze\tin_sequenze\tprima_pagina\tin_tabella\tsostituzione\n"
                      "232\tE8\t\xC3\xA8\t1\t0\tbozza.txt:2\tno\t\n")
        << QString() << 0;
    QTest::newRow("without sequences that text ends at ESC x 0")
        << QStringList{"--inventory", "--missing", "spool/bozza.txt"} << kTitle << QString() << 0;
    QTest::newRow("convert page 2 past a NUL inside a sequence")
        << QStringList{"--convert", "--page", "2", "--sequences", "escp", "spool/bozza.txt"}
        << QByteArray("K\x01\0\xf9\xe8 fine\r\n", 12) << QString() << 0;
    QTest::newRow("convert: without sequences the text is one page")
        << QStringList{"--convert", "--page", "2", "spool/bozza.txt"} << QByteArray()
        << QStringLiteral("Il file \"spool/bozza.txt\" non ha la pagina 2: le sue pagine sono 1.") << 1;

    QTest::newRow("another table")
        << QStringList{"--inventory", "--missing", "--table", "nul table", "spool/due.spool"} << QByteArray()
        << QStringLiteral("Il file \"nul table\" contiene un byte nullo (0x00) all'offset 5") << 1;

    QTest::newRow("convert") << QStringList{"--convert", "spool/uno.txt"}
                             << QByteArray("Caffe' uguale 1EUR\r\n\xC9" "fine\f\r\npag2 e'\f\r\nx\fy\r\n")
                             << QString() << 0;
    QTest::newRow("convert a page ending with a form feed")
        << QStringList{"--convert", "--page", "2", "spool/uno.txt"} << QByteArray("pag2 e'\f\r\n") << QString() << 0;
    QTest::newRow("convert a container, a line of a form feed alone")
        << QStringList{"--convert", "spool/due.spool"} << QByteArray("\xC9\xC9 \xF9\r\n\f\r\nZ\r\n") << QString()
        << 0;
    QTest::newRow("a page the spool does not have")
        << QStringList{"--convert", "--page", "4", "spool/uno.txt"} << QByteArray()
        << QStringLiteral("Il file \"spool/uno.txt\" non ha la pagina 4: le sue pagine sono 3.") << 1;

    // Another page rule: its form feeds break pages, and are counted nowhere.
    QTest::newRow("inventory, form feeds at line starts")
        << QStringList{"--inventory", "--missing", "--page-break", "start", "spool/inizio.txt"}
        << kTitle + "12\t0C\t" + kFormFeedPicture + "\t1\tinizio.txt:2\tno\t\n" << QString() << 0;
    QTest::newRow("inventory, the same by the default rule")
        << QStringList{"--inventory", "--missing", "spool/inizio.txt"}
        << kTitle + "12\t0C\t" + kFormFeedPicture + "\t3\tinizio.txt:1\tno\t\n" << QString() << 0;
    QTest::newRow("inventory, any rule, two files")
        << QStringList{"--inventory", "--missing", "--page-break", "any", "spool/inizio.txt", "spool/uno.txt"}
        << kTitle + "12\t0C\t" + kFormFeedPicture + "\t2\tinizio.txt:2\tno\t\n" +
               "201\tC9\t\xC3\x89\t1\tuno.txt:1\tno\t\n"
        << QString() << 0;
    QTest::newRow("convert a page that begins with a form feed")
        << QStringList{"--convert", "--page", "2", "--page-break", "start", "spool/inizio.txt"}
        << QByteArray("\fTITOLO 2\r\nx\fy\r\n") << QString() << 0;
    QTest::newRow("convert page 1 of ASA control")
        << QStringList{"--convert", "--page-break", "asa", "--page", "1", "spool/uno.txt"}
        << QByteArray("Caffe' uguale 1EUR\r\n\xC9" "fine\f\r\npag2 e'\f\r\nx\fy\r\n") << QString() << 0;
    QTest::newRow("by the default rule that spool has one page")
        << QStringList{"--convert", "--page", "2", "spool/inizio.txt"} << QByteArray()
        << QStringLiteral("Il file \"spool/inizio.txt\" non ha la pagina 2: le sue pagine sono 1.") << 1;

    // The command line's own messages are Italian, the window's stay the system's.
    QTest::newRow("missing spool") << QStringList{"--inventory", "spool/uno.txt", "spool/nessuno.txt"}
                                   << QByteArray()
                                   << QStringLiteral("Impossibile aprire il file \"spool/nessuno.txt\": file "
                                                     "inesistente.\n")
                                   << 1;
    // Under another reading too, the first file given that cannot be read is named.
    QTest::newRow("missing spool, another reading")
        << QStringList{"--inventory", "--page-break", "start", "--sequences", "pcl", "spool/uno.txt",
                       "spool/nessuno.txt", "spool/due.spool", "spool/mancante.txt"}
        << QByteArray()
        << QStringLiteral("Impossibile aprire il file \"spool/nessuno.txt\": file inesistente.\n") << 1;
    QTest::newRow("missing table") << QStringList{"--convert", "--table", "nessuna", "spool/uno.txt"}
                                   << QByteArray()
                                   << QStringLiteral("Impossibile aprire la tabella \"nessuna\": file inesistente.\n")
                                   << 1;
    QTest::newRow("a folder for a table") << QStringList{"--convert", "--table", "spool", "spool/uno.txt"}
                                          << QByteArray()
                                          << QStringLiteral("Impossibile aprire la tabella \"spool\": è una "
                                                            "cartella.\n")
                                          << 1;
    // A folder stands for its spools, here a malformed one among them.
    QTest::newRow("a folder for a spool") << QStringList{"--inventory", "spool"} << QByteArray()
                                          << QStringLiteral("Il file \"bad.spool\" non è uno spool valido")
                                          << 1;
    QTest::newRow("malformed spool") << QStringList{"--convert", "spool/bad.spool"} << QByteArray()
                                     << QStringLiteral("Il file \"bad.spool\" non è uno spool valido") << 1;
}

void TestSpoolCommands::output()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
    QFETCH(int, status);

    const TCommandRun run = RunCommand(TCommandLine(QStringList{"spooltab"} + arguments));
    QCOMPARE(run.out, out);
    if (err.isEmpty())
        QCOMPARE(run.err, QByteArray());
    else
        QVERIFY2(QString::fromUtf8(run.err).startsWith(err) && run.err.count('\n') == 1 && run.err.endsWith('\n'),
                 run.err.constData());
    QCOMPARE(run.status, status);
}

// File names in Latin-1 ("caffè.txt" written as caff\xE8.txt), as a
// shell hands them over: the spool, the table of --table and the folder of
// --folder are opened by their own bytes; a name in a message or in the
// UTF-8 output shows "�" for the byte.
void TestSpoolCommands::namesThatAreNotUtf8ReachTheReaders()
{
    QCOMPARE(::mkdir("latin\xE0", 0755), 0);
    const auto write = [](const char* path, const QByteArray& bytes) {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    };
    write("spool/caff\xE8.txt", kUno);
    write("tabell\xE0", "\xE9=e'\r\n");
    write("latin\xE0/CvTable", "\xE9=E\r\n");

    const auto run = [](std::vector<const char*> args, bool useFolder) {
        args.insert(args.begin(), "spooltab");
        const TCommandLine command(ArgumentsOf(int(args.size()), const_cast<char**>(args.data())));
        if (useFolder)
            SetApplicationFolderOverridePath(command.FolderPath());
        const TCommandRun result = RunCommand(command, useFolder ? ConversionTablePath() : "CvTable");
        SetApplicationFolderOverride({});
        return std::make_tuple(result.status, result.out, result.err);
    };
    {
        const auto [status, out, err] = run({"--inventory", "--table", "tabell\xE0", "spool/caff\xE8.txt"}, false);
        QCOMPARE(status, 0);
        QCOMPARE(err, QByteArray());
        QVERIFY2(out.contains("233\tE9\t\xC3\xA9\t2\tcaff\xEF\xBF\xBD.txt:1\ts\xC3\xAC\te'\n"), out.constData());
    }
    {
        const auto [status, out, err] = run({"--folder", "latin\xE0", "--convert", "spool/caff\xE8.txt"}, true);
        QCOMPARE(status, 0);
        QCOMPARE(err, QByteArray());
        QVERIFY2(out.startsWith("CaffE = 1\x80\r\n"), out.constData());
    }
    {
        const auto [status, out, err] = run({"--convert", "--table", "nessun\xE0", "spool/caff\xE8.txt"}, false);
        QCOMPARE(status, 1);
        QCOMPARE(QString::fromUtf8(err), QStringLiteral("Impossibile aprire la tabella \"nessun\uFFFD\": file inesistente.\n"));
    }
}

// A table that is a link of another user is not read: it could lead to any
// file of the operator's.
void TestSpoolCommands::linkOfAnotherUserIsRefused()
{
    if (::geteuid() != 0)
        QSKIP("making a link of another user takes root");
    QCOMPARE(::symlink("CvTable", "foreign"), 0);
    QCOMPARE(::lchown("foreign", 65534, 65534), 0);
    const TCommandRun run = RunCommand(TCommandLine({"spooltab", "--convert", "--table", "foreign", "spool/uno.txt"}));
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(QString::fromUtf8(run.err), QStringLiteral("Il collegamento simbolico \"foreign\" appartiene a un altro utente "
                                                    "(uid 65534) e non viene seguito: potrebbe portare a un file che "
                                                    "non è la tabella.\n"));
}

// A ".txt" whose first line runs on for 3 GB is refused at the header's
// bound, as in the window.
void TestSpoolCommands::headerPastTheBoundIsRefused()
{
    {
        QFile file(QStringLiteral("spool/lunga.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(QByteArray(17 * 1024 * 1024, 'A')) > 0);
        QVERIFY(file.resize(qint64(3) * 1024 * 1024 * 1024));
    }
    const TCommandRun run = RunCommand(TCommandLine(QStringList{"spooltab", "--inventory", "spool/lunga.txt"}));
    QFile::remove(QStringLiteral("spool/lunga.txt"));
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("Il file \"lunga.txt\" non è uno spool valido: l'intestazione supera il "
                            "limite di 16 MiB (16.777.216 byte) (la prima riga non termina entro il limite)\n"));
    QCOMPARE(run.status, 1);
}

QTEST_GUILESS_MAIN(TestSpoolCommands)
#include "tst_spoolcommands.moc"
