// --check, byte for byte on a small fixture (a folder with a ".txt", a
// ".spool", a subfolder and a file of another kind; a table), every exit
// status, the code page, the JSON form of --check and --inventory, each run
// once with an empty cache and once with the cache it filled; a spool
// changed after it was remembered is counted again.

#include "commandline.h"
#include "codepage.h"
#include "controlsequences.h"
#include "spoolcommands.h"
#include "spoolfixture.h"
#include "../scratchdir.h"
#include "../testbytes.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Page 1: "Caffé = 1€", ESC "Éfine" ending with a form feed; page 2:
// "pag2 ", a tab, "é", ending with one.
const QByteArray kA = "H=1\r\nCaff\xE9 = 1\x80\r\n\x1B\xC9" "fine\f\r\npag2 \t\xE9\f\r\n";
// Page 1: "ÉÉ ù" and a form feed alone; page 2: "Zþ".
const QByteArray kBText = "\xC9\xC9 \xF9\r\n\f\r\nZ\xFE";
// Only é and ESC have an entry here, ESC with an empty replacement. An empty replacement still
// counts as converted, so neither byte appears among the rows that --check prints with this table.
const QByteArray kTable = "\xE9=e'\r\n\x1B=\r\n";

// Pages that start with a form feed: page 1 "TITà", "row"; page 2 "P2 ", a tab, "è".
const QByteArray kStart = "H\r\n\fTIT\xE0\r\nrow\r\n\fP2 \t\xE8\r\n";
// ASA carriage control: page 1 "1TITà", " ROW"; page 2 "1P2 è".
const QByteArray kAsa = "H\r\n1TIT\xE0\r\n ROW\r\n1P2 \xE8\r\n";
// PCL: ESC ( s 3 B, then ESC * b 3 W and its data "üèz"; "ok è" outside.
const QByteArray kPcl = "H\r\n\x1B(s3B\x1B*b3W\xFC\xE8zok \xE8\r\n";
// PCL whose only byte to convert lies inside a sequence's data.
const QByteArray kPclInside = "H\r\n\x1B*b2W\xFC\xFCok\r\n";
// ESC/P: ESC x 0, a page, a bit image whose nH and data are NULs and "è fine"
// after it on page 2, then a NUL of the text and "ò" past its end.
const QByteArray kEscpNul("H\r\n\x1bx\0Bozza\r\n\f\r\n\x1bK\x01\0\xf9\xe8 fine\r\n\0\xf2", 31);

// One tab separates each column, so a tab found in a spool cannot be printed raw: the expected
// rows show it as a picture under "carattere" and as an arrow in the context.
const QByteArray kHeader = "codice\thex\tcarattere\tfile\tpagina\triga\tcolonna\tcontesto\n";
const QByteArray kTab = "\xE2\x90\x89";    // U+2409, the tab's control picture
const QByteArray kEscape = "\xE2\x90\x9B"; // U+241B

struct TRun {
    int status = 0;
    QByteArray out;
    QByteArray err;
};

// Stands in for the program's main: arguments are parsed first, and a refused command line never
// reaches RunSpoolCommand. In that case the answer's status and text are returned with empty
// output, so refusals and real runs can be compared in the same way.
TRun Run(const QStringList& arguments)
{
    // The program name goes in front because the parser receives the whole argument list, as it
    // would from main.
    const TCommandLine command(QStringList{"spooltab"} + arguments);
    if (command.Action() == TCommandLine::TAction::Refuse)
        return {command.Answer().exitStatus, {}, command.Answer().err.toUtf8()};
    // ByName gives a null pointer for a name it does not know or an option not given. The run then
    // falls back to Windows-1252, which is why most rows expect 0x80 to print as the euro sign.
    const TCodePage* named = TCodePage::ByName(command.CodePage().toStdString());
    TRun run;
    run.status = RunSpoolCommand(
        command, named ? *named : TCodePage::Windows1252(), "CvTable",
        [&](std::string_view bytes) { run.out.append(bytes.data(), qsizetype(bytes.size())); },
        [&](std::string_view bytes) { run.err.append(bytes.data(), qsizetype(bytes.size())); },
        SequenceSetNamed(command.Sequences().toStdString()).value_or(TSequenceSet::None));
    return run;
}

// Must name the folder the command really writes to: readingsAreRememberedApart looks for the pack
// files here, and init deletes it whole. It is computed at each call, so it follows the test mode
// set in initTestCase.
QString CacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/spooltab/coverage";
}

} // namespace

// The test functions share one scratch folder, filled once by initTestCase, and start each with an
// empty cache. A test that needs other files writes them under names of its own, so that the
// folder listings expected elsewhere stay true.
class TestCheckCommand : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Comes before anything else because it moves Qt's standard locations to test folders.
        // Without it, init and cleanupTestCase would delete the coverage cache of the user who
        // runs the tests.
        QStandardPaths::setTestModeEnabled(true);
        m_oldCurrent = QDir::currentPath();
        // The expected rows hold relative paths such as "MSpool/a.txt", so the commands must run
        // from inside the scratch folder.
        QDir::setCurrent(m_dir.path());
        QDir().mkpath("MSpool/sub");
        WriteBytes("MSpool/a.txt", kA);
        WriteBytes("MSpool/b.spool", Container("H=2", kBText));
        // The § in this file and in notes.doc is in no table. If --check went down into subfolders
        // or took other kinds of file, a row for code 167 would appear and the summary would no
        // longer say "2 spool su 2".
        WriteBytes("MSpool/sub/c.txt", "H\r\n\xA7\r\n");
        WriteBytes("MSpool/notes.doc", "\xA7");
        WriteBytes("CvTable", kTable);
        // Covers every byte of a.txt that needs an entry (é, ESC, €, tab, É) but not ù or þ of
        // b.spool. The same table therefore gives a fully converted spool and one with characters
        // left over.
        WriteBytes("Full", "\xE9=e\r\n\x1B=\r\n\x80=EUR\r\n\t= \r\n\xC9=E\r\n");
        // After the four lead-in bytes only one byte of the four-byte header length follows, so
        // reading stops inside the field that starts at offset 4, the offset the error message
        // must give.
        WriteBytes("bad.spool", "SPL1\x05");
        QDir().mkpath("ruled");
        WriteBytes("ruled/start.txt", kStart);
        WriteBytes("ruled/asa.txt", kAsa);
        WriteBytes("ruled/pcl.txt", kPcl);
        WriteBytes("ruled/pclinside.txt", kPclInside);
        WriteBytes("ruled/escpnul.txt", kEscpNul);
    }
    void cleanupTestCase()
    {
        // The old folder is restored first, since m_dir is removed only when the test object goes
        // away and should not be the current folder by then.
        QDir::setCurrent(m_oldCurrent);
        QDir(CacheFolder()).removeRecursively();
    }
    // Qt Test calls this before every test function and before every data row, so the first run in
    // output() is cold for each row.
    void init() { QDir(CacheFolder()).removeRecursively(); }

    void output_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<int>("status");

        // Rows go by code, then by spool. Columns count from 1: in "Caffé = 1€" the euro sign is
        // the 10th character, and in page 2's "pag2 " the tab follows five characters, so it
        // stands at 6. Each spool gives one row per character, its first occurrence: the second É
        // of b.spool adds none.
        const QByteArray rows = "9\t09\t" + kTab + "\tMSpool/a.txt\t2\t1\t6\tpag2 \xE2\x86\x92\xC3\xA9\n"
                                "128\t80\t\xE2\x82\xAC\tMSpool/a.txt\t1\t1\t10\tCaff\xC3\xA9 = 1\xE2\x82\xAC\n"
                                "201\tC9\t\xC3\x89\tMSpool/a.txt\t1\t2\t2\t" + kEscape + "\xC3\x89" "fine\n"
                                "201\tC9\t\xC3\x89\tMSpool/b.spool\t1\t1\t1\t\xC3\x89\xC3\x89 \xC3\xB9\n"
                                "249\tF9\t\xC3\xB9\tMSpool/b.spool\t1\t1\t4\t\xC3\x89\xC3\x89 \xC3\xB9\n"
                                "254\tFE\t\xC3\xBE\tMSpool/b.spool\t2\t1\t2\tZ\xC3\xBE\n";
        // There are six rows but five characters, because É is missing in both spools and the
        // summary counts it once.
        QTest::newRow("a folder, something to convert")
            << QStringList{"--check", "MSpool"} << kHeader + rows
            << QByteArray("5 caratteri da convertire in 2 spool su 2\n") << 1;
        // With b.spool named first, its É row comes before that of a.txt. Codes still sort first,
        // and spools follow the order of the command line.
        QTest::newRow("files as given") << QStringList{"--check", "MSpool/b.spool", "MSpool/a.txt"}
                                        << kHeader + "9\t09\t" + kTab + "\tMSpool/a.txt\t2\t1\t6\tpag2 \xE2\x86\x92\xC3\xA9\n"
                                           "128\t80\t\xE2\x82\xAC\tMSpool/a.txt\t1\t1\t10\tCaff\xC3\xA9 = 1\xE2\x82\xAC\n"
                                           "201\tC9\t\xC3\x89\tMSpool/b.spool\t1\t1\t1\t\xC3\x89\xC3\x89 \xC3\xB9\n"
                                           "201\tC9\t\xC3\x89\tMSpool/a.txt\t1\t2\t2\t" + kEscape + "\xC3\x89" "fine\n"
                                           "249\tF9\t\xC3\xB9\tMSpool/b.spool\t1\t1\t4\t\xC3\x89\xC3\x89 \xC3\xB9\n"
                                           "254\tFE\t\xC3\xBE\tMSpool/b.spool\t2\t1\t2\tZ\xC3\xBE\n"
                                        << QByteArray("5 caratteri da convertire in 2 spool su 2\n") << 1;
        // The header is written even when no row follows, so whoever reads the output can tell an
        // empty result from a failure.
        QTest::newRow("all converted") << QStringList{"--check", "--table", "Full", "MSpool/a.txt"} << kHeader
                                       << QByteArray("Tutto convertito: 1 spool\n") << 0;
        // The code page changes how bytes are shown, not which ones are missing: 0xC9 is drawn as
        // a box corner here, yet the entry for that byte still covers it. Only F9 and FE remain,
        // at the same positions as under Windows-1252.
        QTest::newRow("another code page")
            << QStringList{"--check", "--codepage", "CP437", "--table", "Full", "MSpool/b.spool"}
            << kHeader + "249\tF9\t\xE2\x88\x99\tMSpool/b.spool\t1\t1\t4\t\xE2\x95\x94\xE2\x95\x94 \xE2\x88\x99\n"
                         "254\tFE\t\xE2\x96\xA0\tMSpool/b.spool\t2\t1\t2\tZ\xE2\x96\xA0\n"
            << QByteArray("2 caratteri da convertire in 1 spool su 1\n") << 1;
        // Bad spools do not stop the check. Each one gets its own message in command-line order,
        // the summary counts the readable ones apart, and status 3 is returned although the spool
        // that was read is fully converted.
        QTest::newRow("a spool that cannot be read")
            << QStringList{"--check", "--table", "Full", "MSpool/a.txt", "nessuno.txt", "bad.spool"} << kHeader
            << QByteArray("Impossibile aprire il file \"nessuno.txt\": file inesistente.\n"
                          "Il file \"bad.spool\" non \xC3\xA8 uno spool valido: il file termina dentro il "
                          "campo lunghezza dell'intestazione (offset 4)\n"
                          "Tutto convertito: 1 spool; 2 non leggibili\n")
            << 3;
        // Nothing can be judged without a table, so not even the header line is written. The
        // status is the same 3 as for an unreadable spool.
        QTest::newRow("the table cannot be read")
            << QStringList{"--check", "--table", "nessuna", "MSpool"} << QByteArray()
            << QByteArray("Impossibile aprire la tabella \"nessuna\": file inesistente.\n") << 3;
        QTest::newRow("no file") << QStringList{"--check"} << QByteArray()
                                 << QByteArray("spooltab: --check vuole almeno un file di spool o una cartella.\n"
                                               "Usa \"spooltab --help\" per l'elenco delle opzioni.\n")
                                 << 2;
        QTest::newRow("an option of another command")
            << QStringList{"--check", "--missing", "MSpool"} << QByteArray()
            << QByteArray("spooltab: --missing non vale con --check.\n"
                          "Usa \"spooltab --help\" per l'elenco delle opzioni.\n")
            << 2;
        // Other readings: pages, lines and columns as the grid shows them.
        const QByteArray formFeed = "\xE2\x90\x8C"; // U+240C
        QTest::newRow("form feeds at line starts, by the default rule")
            << QStringList{"--check", "ruled/start.txt"}
            << kHeader + "9\t09\t" + kTab + "\truled/start.txt\t1\t3\t5\t" + formFeed + "P2 \xE2\x86\x92\xC3\xA8\n"
                         "12\t0C\t" + formFeed + "\truled/start.txt\t1\t1\t1\t" + formFeed + "TIT\xC3\xA0\n"
                         "224\tE0\t\xC3\xA0\truled/start.txt\t1\t1\t5\t" + formFeed + "TIT\xC3\xA0\n"
                         "232\tE8\t\xC3\xA8\truled/start.txt\t1\t3\t6\t" + formFeed + "P2 \xE2\x86\x92\xC3\xA8\n"
            << QByteArray("4 caratteri da convertire in 1 spool su 1\n") << 1;
        QTest::newRow("form feeds at line starts, --page-break start")
            << QStringList{"--check", "--page-break", "start", "ruled/start.txt"}
            << kHeader + "9\t09\t" + kTab + "\truled/start.txt\t2\t1\t4\tP2 \xE2\x86\x92\xC3\xA8\n"
                         "224\tE0\t\xC3\xA0\truled/start.txt\t1\t1\t4\tTIT\xC3\xA0\n"
                         "232\tE8\t\xC3\xA8\truled/start.txt\t2\t1\t5\tP2 \xE2\x86\x92\xC3\xA8\n"
            << QByteArray("3 caratteri da convertire in 1 spool su 1\n") << 1;
        // The "1" in the first column starts a page but stays in the line, so it still counts as a
        // column: à in "1TITà" is at 5.
        QTest::newRow("--page-break asa")
            << QStringList{"--check", "--page-break", "asa", "ruled/asa.txt"}
            << kHeader + "224\tE0\t\xC3\xA0\truled/asa.txt\t1\t1\t5\t1TIT\xC3\xA0\n"
                         "232\tE8\t\xC3\xA8\truled/asa.txt\t2\t1\t5\t1P2 \xC3\xA8\n"
            << QByteArray("2 caratteri da convertire in 1 spool su 1\n") << 1;
        // Counting from the first ESC, "(s3B" ends at column 5 and "*b3W" at column 10. The three
        // data bytes ü, è, z take 11 to 13, and è after "ok " stands at 17. The rows below rely on
        // these positions.
        const QByteArray pclContext = kEscape + "(s3B" + kEscape + "*b3W\xC3\xBC\xC3\xA8zok \xC3\xA8";
        QTest::newRow("PCL, sequences not told apart")
            << QStringList{"--check", "ruled/pcl.txt", "ruled/pclinside.txt"}
            << kHeader + "232\tE8\t\xC3\xA8\truled/pcl.txt\t1\t1\t12\t" + pclContext + "\n"
                         "252\tFC\t\xC3\xBC\truled/pcl.txt\t1\t1\t11\t" + pclContext + "\n"
                         "252\tFC\t\xC3\xBC\truled/pclinside.txt\t1\t1\t6\t" + kEscape + "*b2W\xC3\xBC\xC3\xBCok\n"
            << QByteArray("2 caratteri da convertire in 2 spool su 2\n") << 1;
        // The è at column 12 is sequence data, so the first one to convert is at 17. The ü occurs
        // only as data in both files and gives no row, which leaves one character in one spool out
        // of two.
        QTest::newRow("PCL, --sequences pcl")
            << QStringList{"--check", "--sequences", "pcl", "ruled/pcl.txt", "ruled/pclinside.txt"}
            << kHeader + "232\tE8\t\xC3\xA8\truled/pcl.txt\t1\t1\t17\t" + pclContext + "\n"
            << QByteArray("1 carattere da convertire in 1 spool su 2\n") << 1;
        QTest::newRow("PCL, only inside sequences")
            << QStringList{"--check", "--sequences", "pcl", "ruled/pclinside.txt"} << kHeader
            << QByteArray("Tutto convertito: 1 spool\n") << 0;
        // The context shows the sequence's NULs as their pictures.
        QTest::newRow("ESC/P, NULs inside sequences")
            << QStringList{"--check", "--sequences", "escp", "ruled/escpnul.txt"}
            << kHeader + "232\tE8\t\xC3\xA8\truled/escpnul.txt\t2\t1\t6\t" + kEscape +
                   "K\xE2\x90\x81\xE2\x90\x80\xC3\xB9\xC3\xA8 fine\n"
            << QByteArray("1 carattere da convertire in 1 spool su 1\n") << 1;
        // É is counted over the whole folder, once in a.txt and twice in b.spool, hence 3. The
        // first page is given with the bare file name, not the path --check prints, and characters
        // left to convert do not change the status: it stays 0.
        QTest::newRow("inventory of a folder")
            << QStringList{"--inventory", "--missing", "MSpool"}
            << QByteArray("codice\thex\tcarattere\toccorrenze\tprima_pagina\tin_tabella\tsostituzione\n"
                          "9\t09\t" + kTab + "\t1\ta.txt:2\tno\t\n"
                          "128\t80\t\xE2\x82\xAC\t1\ta.txt:1\tno\t\n"
                          "201\tC9\t\xC3\x89\t3\ta.txt:1\tno\t\n"
                          "249\tF9\t\xC3\xB9\t1\tb.spool:1\tno\t\n"
                          "254\tFE\t\xC3\xBE\t1\tb.spool:2\tno\t\n")
            << QByteArray() << 0;
    }
    void output()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(int, status);
        // The first pass counts the spools and fills the cache, the second may answer from it.
        // Both must match byte for byte, so a remembered count may lose neither position nor
        // context.
        for (const char* cache : {"cold", "warm"}) {
            const TRun run = Run(arguments);
            // The message carries the pass and the complete output, so a failure shows at once
            // whether the cold or the warm run differs.
            QVERIFY2(run.out == out, (cache + QByteArray(": ") + run.out).constData());
            QVERIFY2(run.err == err, (cache + QByteArray(": ") + run.err).constData());
            QCOMPARE(run.status, status);
        }
    }

    // The Italian grouping of thousands in the summary.
    void summaryGroupsThousands()
    {
        QDir().mkpath("many");
        // One more than a thousand, so the summary needs a separator. The text is plain ASCII with
        // nothing to convert, which gives status 0 and the short form of the summary.
        for (int i = 0; i < 1001; ++i)
            WriteBytes(QStringLiteral("many/s%1.txt").arg(i, 4, 10, QLatin1Char('0')), "H\r\nabc\r\n");
        const TRun run = Run({"--check", "many"});
        QCOMPARE(run.err, QByteArray("Tutto convertito: 1.001 spool\n"));
        QCOMPARE(run.status, 0);
        QDir("many").removeRecursively();
    }

    // A spool another program holds (a ".spool" is read unshared) cannot be
    // read; the others are still checked.
    void spoolInUse()
    {
        WriteBytes("held.spool", Container("H", "x\xA7"));
        const int fd = ::open("held.spool", O_RDONLY);
        QVERIFY(fd >= 0);
        // A flock lock belongs to the open file, not to the process. The command opens the spool
        // anew and so meets this lock even though it runs in the same process.
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        const TRun run = Run({"--check", "--table", "Full", "held.spool", "MSpool/a.txt"});
        ::close(fd);
        // Status 3 although a.txt is fully converted by this table. With a single unreadable spool
        // the summary uses the singular "non leggibile".
        QCOMPARE(run.status, 3);
        QCOMPARE(run.err, QByteArray("Impossibile aprire il file \"held.spool\": il file \xC3\xA8 in uso da parte di un "
                                     "altro programma.\nTutto convertito: 1 spool; 1 non leggibile\n"));
        // Free again, it is read.
        QCOMPARE(Run({"--check", "--table", "Full", "held.spool"}).status, 1);
    }

    // A remembered count is not used once the file changed, even with the
    // same size.
    void changedSpoolIsCountedAgain()
    {
        WriteBytes("c.txt", "H\r\nab\xA7\r\n");
        QCOMPARE(Run({"--check", "c.txt"}).out, kHeader + "167\tA7\t\xC2\xA7\tc.txt\t1\t1\t3\tab\xC2\xA7\n");
        // Both versions are eight bytes long, so size alone cannot reveal the change. The literal
        // is split because "ab" would otherwise be read as more digits of the hex escape.
        WriteBytes("c.txt", "H\r\n\xA8" "ab\r\n");
        QCOMPARE(Run({"--check", "c.txt"}).out, kHeader + "168\tA8\t\xC2\xA8\tc.txt\t1\t1\t1\t\xC2\xA8" "ab\n");
    }

    void json()
    {
        // One good spool and one that does not exist: both get an element in the array, in
        // command-line order, and the status is 3 as in the text form.
        const TRun check = Run({"--check", "--json", "MSpool/b.spool", "nessuno.txt"});
        QCOMPARE(check.status, 3);
        QVERIFY(check.out.endsWith("}\n"));
        const QJsonArray spools = QJsonDocument::fromJson(check.out).object().value("spool").toArray();
        QCOMPARE(spools.size(), 2);
        QCOMPARE(spools[0].toObject().value("file").toString(), QStringLiteral("MSpool/b.spool"));
        const QJsonArray missing = spools[0].toObject().value("da_convertire").toArray();
        QCOMPARE(missing.size(), 3);
        // Entries go by code, 201, 249, 254, so index 2 is þ. The position fields describe its
        // first occurrence, on page 2.
        const QJsonObject first = missing[2].toObject();
        QCOMPARE(first.value("codice").toInt(), 254);
        QCOMPARE(first.value("hex").toString(), QStringLiteral("FE"));
        QCOMPARE(first.value("carattere").toString(), QStringLiteral("þ"));
        QCOMPARE(first.value("occorrenze").toInt(), 1);
        QCOMPARE(first.value("pagina").toInt(), 2);
        QCOMPARE(first.value("riga").toInt(), 1);
        QCOMPARE(first.value("colonna").toInt(), 2);
        QCOMPARE(first.value("contesto").toString(), QStringLiteral("Zþ"));
        QCOMPARE(spools[1].toObject().value("file").toString(), QStringLiteral("nessuno.txt"));
        // The same sentence as on the error output, but without the closing full stop.
        QCOMPARE(spools[1].toObject().value("errore").toString(),
                 QStringLiteral("Impossibile aprire il file \"nessuno.txt\": file inesistente"));

        const TRun inventory = Run({"--inventory", "--json", "MSpool/a.txt"});
        QCOMPARE(inventory.status, 0);
        const QJsonObject a = QJsonDocument::fromJson(inventory.out).object().value("spool").toArray()[0].toObject();
        QCOMPARE(a.value("file").toString(), QStringLiteral("MSpool/a.txt"));
        const QJsonArray characters = a.value("caratteri").toArray();
        // Without --missing the inventory also lists characters the table already covers, so é is
        // looked up by its code and not by a fixed index. It occurs twice, once on each page of
        // a.txt.
        const auto e9 = std::find_if(characters.begin(), characters.end(),
                                     [](const QJsonValue& v) { return v.toObject().value("codice").toInt() == 0xE9; });
        QVERIFY(e9 != characters.end());
        QCOMPARE(e9->toObject().value("in_tabella").toBool(), true);
        QCOMPARE(e9->toObject().value("sostituzione").toString(), QStringLiteral("e'"));
        QCOMPARE(e9->toObject().value("occorrenze").toInt(), 2);

        // As the text form: a spool that cannot be read ends --inventory.
        const TRun refused = Run({"--inventory", "--json", "MSpool/a.txt", "nessuno.txt"});
        // Unlike --check, the inventory gives up on the first spool it cannot read: status 1, and
        // nothing is written for a.txt although that one is readable.
        QCOMPARE(refused.status, 1);
        QCOMPARE(refused.out, QByteArray());
        QCOMPARE(refused.err, QByteArray("Impossibile aprire il file \"nessuno.txt\": file inesistente.\n"));
    }

    // --json by another reading: the same first occurrences, and with
    // sequences how many of each character lie inside them.
    void jsonByAnotherReading()
    {
        const TRun check = Run({"--check", "--json", "--sequences", "pcl", "ruled/pcl.txt"});
        QCOMPARE(check.status, 1);
        const QJsonArray missing = QJsonDocument::fromJson(check.out)
                                       .object().value("spool").toArray()[0].toObject().value("da_convertire").toArray();
        // Only è is left, since each ü of this spool is sequence data.
        QCOMPARE(missing.size(), 1);
        const QJsonObject e8 = missing[0].toObject();
        QCOMPARE(e8.value("codice").toInt(), 0xE8);
        // The total takes in occurrences inside sequences: one è at column 12 as data and one at
        // 17 as text make 2, of which 1 is in a sequence. The column given is that of the one in
        // the text.
        QCOMPARE(e8.value("occorrenze").toInt(), 2);
        QCOMPARE(e8.value("in_sequenze").toInt(), 1);
        QCOMPARE(e8.value("colonna").toInt(), 17);

        const TRun inventory =
            Run({"--inventory", "--json", "--missing", "--page-break", "start", "--sequences", "pcl",
                 "ruled/start.txt", "ruled/pclinside.txt"});
        QCOMPARE(inventory.status, 0);
        const QJsonArray spools = QJsonDocument::fromJson(inventory.out).object().value("spool").toArray();
        QCOMPARE(spools.size(), 2);
        const QJsonArray start = spools[0].toObject().value("caratteri").toArray();
        QCOMPARE(start.size(), 3); // the tab, à, è: no form feed
        QCOMPARE(start[1].toObject().value("colonna").toInt(), 4);
        QCOMPARE(start[1].toObject().value("in_sequenze").toInt(), 0);
        QCOMPARE(start[2].toObject().value("pagina").toInt(), 2);
        // ü shows only inside a sequence: not to convert.
        QCOMPARE(spools[1].toObject().value("caratteri").toArray().size(), 0);
        // The default reading has no in_sequenze.
        const TRun plain = Run({"--inventory", "--json", "ruled/asa.txt"});
        QVERIFY(!plain.out.contains("in_sequenze"));
    }

    // Counts of one reading are never given for another, whichever comes
    // first: each reading is remembered apart, under names of its own (the
    // default's as always), and a warm run under any of them reads no
    // spool: a ".spool" another program holds is still checked.
    void readingsAreRememberedApart()
    {
        // A ".spool" keeps its header in a field of its own, so mid(3) drops the "H" line and its
        // CR LF from the text used for the ".txt".
        WriteBytes("ruled/held.spool", Container("H", kPcl.mid(3)));
        const QStringList files{"ruled/start.txt", "ruled/pcl.txt", "ruled/held.spool"};
        const QStringList plain = QStringList{"--check"} + files;
        const QStringList other = QStringList{"--check", "--page-break", "start", "--sequences", "pcl"} + files;
        const QStringList json = QStringList{"--inventory", "--json", "--sequences", "escp"} + files;
        QDir(CacheFolder()).removeRecursively();
        const TRun plainCold = Run(plain);
        const TRun otherCold = Run(other);
        const TRun jsonCold = Run(json);
        // If the two readings gave the same output, the comparisons below could not tell one's
        // counts from the other's.
        QVERIFY(plainCold.out != otherCold.out);
        QVERIFY(QDir(CacheFolder()).entryList({"*-start-pcl.pack"}).size() == 1);
        // The escp run names no page rule, so its file carries "end", the default one.
        QVERIFY(QDir(CacheFolder()).entryList({"*-end-escp.pack"}).size() == 1);
        QVERIFY(QDir(CacheFolder()).entryList({"*.pack"}).size() == 3); // and the default's
        const int fd = ::open("ruled/held.spool", O_RDONLY);
        QVERIFY(fd >= 0);
        // From here on, opening held.spool fails as in spoolInUse. A warm run can repeat the cold
        // output and status only if it takes the counts from the cache.
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        for (int round = 0; round < 2; ++round) {
            // Starts with another reading than the cold runs did, and goes round twice, so a warm
            // run that spoiled the counts of a different reading would show up in the second
            // round.
            for (const auto& [arguments, cold] :
                 {std::pair{other, otherCold}, std::pair{plain, plainCold}, std::pair{json, jsonCold}}) {
                const TRun warm = Run(arguments);
                QCOMPARE(warm.status, cold.status);
                QCOMPARE(warm.out, cold.out);
                QCOMPARE(warm.err, cold.err);
            }
        }
        ::close(fd);
        // Counted afresh, each is what it was.
        QDir(CacheFolder()).removeRecursively();
        // The lock is gone by now, since a real count must open held.spool again. The order is
        // also reversed: this reading fills the empty cache before the default one.
        QCOMPARE(Run(other).out, otherCold.out);
        QCOMPARE(Run(plain).out, plainCold.out);
    }

private:
    // Outlives cleanupTestCase, which is what lets that function leave the folder before it is
    // deleted.
    TScratchDir m_dir;
    QString m_oldCurrent;
};

// The commands draw no window, so a core application is enough and the tests need no display.
QTEST_GUILESS_MAIN(TestCheckCommand)
#include "tst_checkcommand.moc"
