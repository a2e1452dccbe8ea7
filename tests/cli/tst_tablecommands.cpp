// --export-table and --import-table in the process, with the code the
// program runs: what they print, their exit status, and what the table
// file holds afterwards, byte for byte.

#include "commandline.h"
#include "tablecommands.h"
#include "../testbytes.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Six lines but four entries: "senza uguale" has no separator and the second 0xE0 repeats a key.
// The last line has no line end, which matters when an import appends to the table.
const QByteArray kTable = "\xE0=a'\r\n"
                          "==uguale\r\n"
                          "senza uguale\r\n"
                          "\x1B=\r\n"
                          "\xE0=second\r\n"
                          "\x80=EUR";

// The status starts at -1, which no test expects, so a run that never sets it cannot pass for a
// success.
struct TRun {
    int status = -1;
    QByteArray out;
    QString err;
};

} // namespace

class TestTableCommands : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again for each data row, so no row sees a
    // table changed by another.
    void init();
    void refusedArguments_data();
    void refusedArguments();
    void exportThenImportIntoAnEmptyTable_data();
    void exportThenImportIntoAnEmptyTable();
    void importKeepsTheTableEntries();
    void dryRunWritesNothing();
    void failures_data();
    void failures();
    void mappingNamesWhatItLeavesOut();

private:
    TRun Run(const QStringList& arguments) const;
    QString Path(const QString& name) const { return m_dir->filePath(name); }

    // Held by pointer so that init() can replace it; assigning a new folder destroys the previous
    // one, which removes its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTableCommands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    WriteBytes(Path("CvTable"), kTable);
    // An existing table with no entries, which is not the same case as a missing one:
    // failures_data() covers that.
    WriteBytes(Path("Vuota"), {});
}

// Plays the part of the program: parses the arguments, then either takes the parser's answer or
// runs the table command on this test's CvTable, unless --table names another.
TRun TestTableCommands::Run(const QStringList& arguments) const
{
    const TCommandLine command(QStringList{"spooltab"} + arguments);
    TRun run;
    // Anything that is not an export or an import ends here with the parser's own status and
    // message, which is how the refused rows get their 2.
    if (command.Action() != TCommandLine::TAction::ExportTable && command.Action() != TCommandLine::TAction::ImportTable) {
        const TCommandLine::TAnswer answer = command.Answer();
        run.status = answer.exitStatus;
        run.err = answer.err;
        return run;
    }
    // The pieces are gathered as bytes and decoded once at the end, so a UTF-8 character split
    // between two calls would still come out whole.
    std::string err;
    run.status = RunTableCommand(
        command, Bytes(Path("CvTable").toUtf8()),
        [&run](std::string_view bytes) { run.out.append(bytes.data(), static_cast<qsizetype>(bytes.size())); },
        [&err](std::string_view bytes) { err.append(bytes); });
    run.err = QString::fromStdString(err);
    return run;
}

// The messages are fragments, looked for anywhere in standard error.
void TestTableCommands::refusedArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown form") << QStringList{"--export-table", "csv"} << "Forma di tabella sconosciuta: \"csv\"";
    QTest::newRow("unknown import form") << QStringList{"--import-table", "x", "--format", "xml"} << "Forma di tabella sconosciuta";
    QTest::newRow("export with --format") << QStringList{"--export-table", "tbl", "--format", "json"} << "--format vale solo con --import-table";
    QTest::newRow("export with --dry-run") << QStringList{"--export-table", "tbl", "--dry-run"} << "--dry-run vale solo con --import-table";
    QTest::newRow("--format alone") << QStringList{"--format", "tbl"} << "--format vale solo con --import-table";
    QTest::newRow("--dry-run with inventory") << QStringList{"--inventory", "--dry-run", "x"} << "--dry-run vale solo";
    QTest::newRow("both") << QStringList{"--export-table", "tbl", "--import-table", "x"} << "--export-table e --import-table non vanno insieme";
    QTest::newRow("with --inventory") << QStringList{"--import-table", "x", "--inventory"} << "--inventory non vale con --import-table";
    // The form is the one value --export-table takes, so a further file name is refused rather
    // than ignored.
    QTest::newRow("a file too") << QStringList{"--export-table", "json", "spool.txt"} << "Argomento inatteso: \"spool.txt\"";
    QTest::newRow("no file") << QStringList{"--import-table"} << "";
}

void TestTableCommands::refusedArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const TRun run = Run(arguments);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void TestTableCommands::exportThenImportIntoAnEmptyTable_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("named"); // given with --format, or told from the content
    // Makes four rows: each form once with --format and once without it.
    for (const char* form : {"tbl", "json"}) {
        QTest::addRow("%s", form) << form << true;
        QTest::addRow("%s guessed", form) << form << false;
    }
}

// Exports CvTable, imports the result into the empty table, exports that one and compares, then
// imports into CvTable itself, where every entry is already present.
void TestTableCommands::exportThenImportIntoAnEmptyTable()
{
    QFETCH(QString, form);
    QFETCH(bool, named);
    const TRun exported = Run({"--export-table", form});
    QCOMPARE(exported.status, 0);
    QCOMPARE(exported.err, QString());
    WriteBytes(Path("tabella." + form), exported.out);
    // --table sends the entries to Vuota; without it they would go to CvTable, as in the last
    // import of this test.
    QStringList import{"--import-table", Path("tabella." + form), "--table", Path("Vuota")};
    if (named)
        import << "--format" << form;
    const TRun imported = Run(import);
    QCOMPARE(imported.status, 0);
    QCOMPARE(imported.out, QByteArray());
    // The first entry of each key, in key order, as "Salva" writes them.
    QCOMPARE(ReadBytes(Path("Vuota")), QByteArray("\x1B=\r\n==uguale\r\n\x80=EUR\r\n\xE0=a'\r\n"));
    // Four and not six: the line without "=" and the second 0xE0 are not exported. The surviving
    // 0xE0 is the first, "a'".
    QVERIFY2(imported.err.startsWith("4 voci aggiunte alla tabella"), qPrintable(imported.err));
    // Exported again, the same bytes.
    QCOMPARE(Run({"--export-table", form, "--table", Path("Vuota")}).out, exported.out);
    // Into the table it came from: nothing new, nothing written.
    const QDateTime before = QFileInfo(Path("CvTable")).lastModified();
    const TRun again = Run({"--import-table", Path("tabella." + form)});
    QCOMPARE(again.status, 0);
    QVERIFY2(again.err.startsWith("0 voci aggiunte alla tabella") && again.err.contains("4 già presenti"), qPrintable(again.err));
    QCOMPARE(ReadBytes(Path("CvTable")), kTable);
    // Equal bytes alone would not show that the file was left alone, since rewriting it would give
    // the same content; the modification time is compared as well.
    QCOMPARE(QFileInfo(Path("CvTable")).lastModified(), before);
}

void TestTableCommands::importKeepsTheTableEntries()
{
    // One line for each outcome: 0xE0 conflicts, 0xF9 is new, 8140 has too many bytes, → cannot be
    // stored, and 0x3D is already there with the same replacement. Keys are in hex and
    // replacements in UTF-8.
    WriteBytes(Path("nuove.tbl"), "E0=\xC3\xA0\n"   // à: the table's "a'" stays
                                   "F9=u'\n"
                                   "8140=x\n"
                                   "E8=\xE2\x86\x92\n" // →: not in Windows-1252
                                   "3D=uguale\n");
    // CvTable does not end with a line end, so the import has to add one before the new entry;
    // otherwise 0xF9 would run on from the "EUR" of the last line.
    const TRun run = Run({"--import-table", Path("nuove.tbl")});
    QCOMPARE(run.status, 0);
    // Appended after the table's own lines, which stay as they were.
    QCOMPARE(ReadBytes(Path("CvTable")), kTable + "\r\n\xF9=u'\r\n");
    const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
    // Five lines read, four reported: three complaints and the summary. The added entry and the
    // one already present get no line of their own. The size is checked first because the lines
    // are then indexed.
    QCOMPARE(lines.size(), 4);
    // The two line numbers differ in meaning: the first is in the imported file, the second in the
    // table, where 0xE0 counts from its first line and not from the later "second".
    QCOMPARE(lines[0], QStringLiteral("riga 1: 0xE0 «à» è già nella tabella alla riga 1 con «a'», che resta; «à» non è aggiunta."));
    QCOMPARE(lines[1], QStringLiteral("riga 3: la chiave 8140 è di 2 byte: le chiavi della tabella sono di un byte."));
    // The file can hold → because it is UTF-8, but the table stores Windows-1252 bytes and has
    // none for it.
    QCOMPARE(lines[2], QStringLiteral("riga 4: «→» (U+2192) non esiste in Windows-1252."));
    QCOMPARE(lines[3], QStringLiteral("1 voce aggiunta alla tabella \"%1\" (1 già presente, 1 in conflitto, 2 righe rifiutate).")
                           .arg(Path("CvTable")));
}

void TestTableCommands::dryRunWritesNothing()
{
    // The two ways to give a key: as a character, where ù becomes 0xF9, or as hex digits with
    // key_hex.
    WriteBytes(Path("nuove.json"), R"({"entries": [{"key": "ù", "replacement": "u'"}, {"key_hex": "E8", "replacement": "e'"}]})");
    const QDateTime before = QFileInfo(Path("CvTable")).lastModified();
    const TRun run = Run({"--import-table", Path("nuove.json"), "--dry-run"});
    QCOMPARE(run.status, 0);
    // The lines that would be added go to standard output in key order, 0xE8 first, although the
    // file gives 0xF9 first. The summary goes to standard error.
    QCOMPARE(run.out, QByteArray("\xE8=e'\r\n\xF9=u'\r\n"));
    QVERIFY2(run.err.startsWith("2 voci da aggiungere (0 già presenti, 0 in conflitto, 0 righe rifiutate); --dry-run"), qPrintable(run.err));
    QCOMPARE(ReadBytes(Path("CvTable")), kTable);
    QCOMPARE(QFileInfo(Path("CvTable")).lastModified(), before);
    // The three are CvTable, Vuota and nuove.json. Hidden files are counted too, so a temporary
    // file left behind would show.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void TestTableCommands::failures_data()
{
    QTest::addColumn<QByteArray>("file");  // written as "file"; empty: not there
    QTest::addColumn<QStringList>("more"); // further arguments
    QTest::addColumn<QString>("message");
    QTest::newRow("no file") << QByteArray() << QStringList() << "Impossibile aprire il file";
    // The file to import is good here, so the failure comes from the table alone.
    QTest::newRow("no table") << QByteArray("41=A\n") << QStringList{"--table", "/nessuna"}
                              << "Impossibile aprire la tabella \"/nessuna\": file inesistente.";
    QTest::newRow("not a table") << QByteArray("Caro operatore,\n") << QStringList() << "non sembra una tabella";
    // The error is on the second line, where "]" follows an opening brace that needs a member
    // name.
    QTest::newRow("bad JSON") << QByteArray("{\"entries\": [\n{]}") << QStringList()
                              << "JSON non valido alla riga 2: atteso il nome di un membro.";
    // The same content is a good tbl file, but a form given by name is not replaced by a guess.
    QTest::newRow("JSON as tbl") << QByteArray("41=A\n") << QStringList{"--format", "json"} << "JSON non valido alla riga 1";
}

void TestTableCommands::failures()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, more);
    QFETCH(QString, message);
    // With no content the file is not created, which makes the "no file" case.
    if (!file.isEmpty())
        WriteBytes(Path("file"), file);
    const TRun run = Run(QStringList{"--import-table", Path("file")} + more);
    // The arguments are well formed and the work fails, so the status is 1 and not the 2 of a
    // refusal.
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(ReadBytes(Path("CvTable")), kTable);
    // A table that is not there must not be created by the import that failed to open it.
    QVERIFY(!QFileInfo::exists("/nessuna"));
}

// A mapping pairs one character with one character. No replacement in kTable is exactly one
// character long, so every entry is named on standard error, in key order, and nothing is
// exported; the status is still 0.
void TestTableCommands::mappingNamesWhatItLeavesOut()
{
    const TRun run = Run({"--export-table", "mapping"});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err.split(u'\n', Qt::SkipEmptyParts),
             (QStringList{"0x1B «␛»: la sostituzione «» non è un solo carattere, non esportata.",
                          "0x3D «=»: la sostituzione «uguale» non è un solo carattere, non esportata.",
                          "0x80 «€»: la sostituzione «EUR» non è un solo carattere, non esportata.",
                          "0xE0 «à»: la sostituzione «a'» non è un solo carattere, non esportata."}));
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestTableCommands)
#include "tst_tablecommands.moc"
