// Tables to and from other tools: each form written and read back into an
// empty table gives the same entries byte for byte; a hex editor's own
// .tbl is read as far as it can be and the rest refused by line; mapping
// files and JSON tables with what they cannot say; the form told from the
// content; the import's merge rules.

#include "stringlist.h"
#include "tableentries.h"
#include "tableexport.h"
#include "tableformat.h"
#include "tableimport.h"
#include "tabletext.h"
#include "../testbytes.h"

#include <QtTest>

#include <optional>

namespace {


// The lines an import appends to an empty table, as one text of CR LF lines.
std::string ImportedIntoEmpty(const std::string& file, TTableFormat format)
{
    // The import is merged into a table without lines, so no key can clash with an entry already
    // there: what the reader accepts ends up in plan.appended, and what it turns down is not
    // looked at here.
    const TImportPlan plan = PlanImport(TStringList{}, ReadTableFile(file, format));
    std::string text;
    // The planned lines carry no line end of their own; CR LF is added so that the text compares
    // directly with the one Canonical builds.
    for (const std::string& line : plan.appended)
        text += line + "\r\n";
    return text;
}

// The table, first entry of each key in key order, as "Salva" writes it.
std::string Canonical(const TTableEntries& entries)
{
    std::string text;
    // Counting bytes upwards gives the key order in which an import plan lists its lines. The
    // counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) {
        if (entries.Has(static_cast<unsigned char>(b)))
            text += std::string(1, static_cast<char>(b)) + '=' + std::string(entries.Replacement(static_cast<unsigned char>(b))) + "\r\n";
    }
    return text;
}

// A table with every byte a key can be (all but NUL, CR and LF), in
// reverse order and with duplicates, whose replacements hold every byte a
// replacement can hold: "=" and blanks, the bytes Windows-1252 leaves
// undefined, control bytes, an empty one.
TStringList EveryKeyTable()
{
    TStringList lines;
    // Keys run downwards, so the table's order is the reverse of the key order expected after the
    // round trip; an export that merely followed the table's lines would fail the comparison.
    for (int b = 255; b >= 1; --b) {
        if (b == '\r' || b == '\n')
            continue;
        std::string replacement;
        // The step depends on the key and lies between 1 and 7, which varies length and content.
        // For "A" (65) it is 3, and r = 1, 4 give the bytes 67 and 70, so the replacement starts
        // with "CF". A key divisible by 7 has step 1 and passes through all values from 1 to 255.
        for (int r = 1; r < 256; r += 1 + b % 7) {
            // The remainder is 0 to 254, so adding 1 keeps the byte within 1 to 255 and a NUL
            // cannot appear. CR and LF would end the table line early, so "=" takes their place.
            const int byte = (r + b) % 255 + 1;
            replacement += static_cast<char>(byte == '\r' || byte == '\n' ? '=' : byte);
        }
        // One key keeps an empty replacement: its line is just "x=", which must come back as an
        // entry and not as a missing one.
        if (b == 'x')
            replacement.clear();
        if (b == '=')
            lines.Add("==" + replacement);
        else
            lines.Add(std::string(1, static_cast<char>(b)) + '=' + replacement);
    }
    // The loop has already added an entry for 0xE0, so this later one must lose to it. The two
    // lines after it lack "=" as their second byte and are therefore no entries; none of the three
    // may show up in the export or among the keys left out.
    lines.Add("\xE0=second entry, not exported");
    lines.Add("ab=no entry");
    lines.Add("no entry either");
    return lines;
}

} // namespace

// Qt Test calls a slot once for each row its "_data" partner adds, and QFETCH picks the row's
// columns by name and type. The class has no fields: a test builds its own table and file text, so
// the tests do not depend on their order.
class TestTableInterchange : public QObject {
    Q_OBJECT

private slots:
    void everyFormRoundTrips_data();
    void everyFormRoundTrips();
    void mappingHoldsOneCharacterReplacements();
    void hexEditorTableIsReadAsFarAsItCanBe();
    void oneEntryFiles_data();
    void oneEntryFiles();
    void jsonThatDoesNotParse_data();
    void jsonThatDoesNotParse();
    void formIsToldFromTheContent_data();
    void formIsToldFromTheContent();
    void keysInTheTableKeepTheirEntries();
};

void TestTableInterchange::everyFormRoundTrips_data()
{
    // The form travels as an int, a type the test framework can already store and print, and is
    // cast back to the enum in the test.
    QTest::addColumn<int>("format");
    QTest::newRow("tbl") << int(TTableFormat::Tbl);
    QTest::newRow("json") << int(TTableFormat::Json);
}

// The same entries go through export, form guess, reader and import plan, and are then compared
// twice: as text against Canonical, and as entries parsed again from that text. The mapping form
// is absent from the rows because it cannot hold the long replacements of EveryKeyTable.
void TestTableInterchange::everyFormRoundTrips()
{
    QFETCH(int, format);
    const auto form = static_cast<TTableFormat>(format);
    const TTableEntries entries(EveryKeyTable());
    const TTableExport exported = ExportTable(entries, form);
    QVERIFY(exported.leftOut.empty());
    // The table holds raw Windows-1252 bytes, including undefined ones, yet the exported file has
    // to be valid UTF-8 throughout.
    QVERIFY(IsUtf8(exported.bytes));
    QCOMPARE(GuessTableFormat(exported.bytes), std::optional(form));
    const TImportedTable read = ReadTableFile(exported.bytes, form);
    // The message may be evaluated even when the check passes, and front() on an empty vector is
    // undefined, hence the empty string for the good case.
    QVERIFY2(read.refusals.empty(), read.refusals.empty() ? "" : read.refusals.front().Reason().c_str());
    const std::string imported = ImportedIntoEmpty(exported.bytes, form);
    QCOMPARE(QByteArray::fromStdString(imported), QByteArray::fromStdString(Canonical(entries)));
    TStringList lines;
    lines.SetText(imported);
    QVERIFY(TTableEntries(lines) == entries);
    // An empty table, too.
    const TTableExport none = ExportTable(TTableEntries(TStringList{}), form);
    // The form is taken from the guess and not from the row, so a file without entries must still
    // be recognisable for this line to work.
    QCOMPARE(ImportedIntoEmpty(none.bytes, *GuessTableFormat(none.bytes)), std::string());
}

void TestTableInterchange::mappingHoldsOneCharacterReplacements()
{
    // Five entries have a replacement of exactly one character. The other two do not: 0xE8 gives
    // two characters and 0x20 gives none, so a mapping line, which pairs one byte with one code
    // point, cannot express them.
    const TStringList table{"\x1B=\x1B", "\xE0=\xE0", "\x85=\x85", "\x81=\x81", "==x", "\xE8=e'", "\x20="};
    const TTableExport exported = ExportTable(TTableEntries(table), TTableFormat::Mapping);
    // The second column is a Unicode code point, not a byte: 0x85 becomes 0x2026. Byte 0x81,
    // undefined in Windows-1252, is written as U+0081 so that it can be read back to the same
    // byte. Lines follow key order and end in LF alone.
    QCOMPARE(QByteArray::fromStdString(exported.bytes),
             QByteArray("0x1B\t0x001B\t#ESCAPE\n"
                        "0x3D\t0x0078\t#LATIN SMALL LETTER X\n"
                        "0x81\t0x0081\t#<control-0081>\n"
                        "0x85\t0x2026\t#HORIZONTAL ELLIPSIS\n"
                        "0xE0\t0x00E0\t#LATIN SMALL LETTER A WITH GRAVE\n"));
    // Keys left out are listed in key order, 0x20 before 0xE8, although the table has them the
    // other way round.
    QCOMPARE(exported.leftOut, (std::vector<unsigned char>{0x20, 0xE8}));
    QCOMPARE(GuessTableFormat(exported.bytes), std::optional(TTableFormat::Mapping));
    QCOMPARE(QByteArray::fromStdString(ImportedIntoEmpty(exported.bytes, TTableFormat::Mapping)),
             QByteArray("\x1B=\x1B\r\n==x\r\n\x81=\x81\r\n\x85=\x85\r\n\xE0=\xE0\r\n"));
}

void TestTableInterchange::hexEditorTableIsReadAsFarAsItCanBe()
{
    // SPOOLTAB_SOURCE_DIR has to be a string literal supplied by the build, since it is joined to
    // the path at compile time.
    const QByteArray file = ReadBytes(QStringLiteral(SPOOLTAB_SOURCE_DIR "/tests/table/hexeditor.tbl"));
    // Empty text also counts as the tbl form, so without this check a file that came back empty
    // would pass the guess below and fail later with a less telling message.
    QVERIFY(!file.isEmpty());
    QCOMPARE(GuessTableFormat(Bytes(file)), std::optional(TTableFormat::Tbl));
    const TImportPlan plan = PlanImport(TStringList{}, ReadTableFile(Bytes(file), TTableFormat::Tbl));
    // In "===" the first sign is the key, the second the separator and the third the replacement.
    // "<C0>" stays as four literal characters, and trailing blanks, as in "il ", belong to the
    // replacement.
    QCOMPARE(ToQList(plan.appended), (ByteLines{"\x20=\x20", "===", "A=A", "B=B", "a=a", "\x80=il ", "\x81=che ",
                                                "\xA9=\xA9", "\xC0=<C0>", "\xE0=\xE0", "\xE8=\xE8"}));
    QStringList refused;
    // Fields 0 to 2 of the reason, split at blanks, are its first three words; with the line
    // number in front they identify the refusal without fixing the full wording.
    for (const TImportRefusal& refusal : plan.refusals)
        refused << QString::number(refusal.line) + u' ' + QString::fromStdString(refusal.Reason()).section(u' ', 0, 2);
    QCOMPARE(refused, (QStringList{"3 nome della tabella:",                // @principale
                                   "14 la chiave 8140", "15 la chiave 8260", // two-byte codes
                                   "16 token di fine", "17 token di fine",   // /FF=<fine>, /00
                                   "18 token di a",                         // *FE
                                   "19 codice di controllo:", "20 cambio di tabella:",
                                   "21 «→» (U+2192) non",                   // not in Windows-1252
                                   "22 il byte 0x0A",                        // ends a table line
                                   "23 la chiave 0x41",                      // given again
                                   "26 riga non riconosciuta:"}));          // "FE" alone
    QVERIFY(plan.conflicts.empty());
}

// One entry on line 3 of a file, after a comment and an empty line in a
// mapping file, after the object's opening and an empty line in JSON: the
// line it appends to an empty table, or how its refusal starts.
void TestTableInterchange::oneEntryFiles_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("line");  // as appended, or empty when refused
    QTest::addColumn<QString>("reason");   // how the refusal starts
    // Passing {} for the appended line gives an empty byte array, which marks the row as a
    // refusal; rows that are accepted leave the reason empty because it is not read.
    const auto mapping = [](const char* name, const QByteArray& line, const QByteArray& appended, const QString& reason) {
        QTest::addRow("mapping: %s", name) << int(TTableFormat::Mapping) << "# a comment\n\n" + line + "\n" << appended
                                           << reason;
    };
    mapping("entry", "0x85\t0x00E0\t#LATIN SMALL LETTER A WITH GRAVE", "\x85=\xE0", "");
    mapping("blanks, no name", "  0x41  0x0041 ", "A=A", "");
    mapping("outside the BMP", "0x41\t0x1F600", {}, "«");
    mapping("box drawing", "0xC4\t0x2500\t#BOX DRAWINGS LIGHT HORIZONTAL", {}, "«─» (U+2500) non esiste in Windows-1252");
    mapping("undefined", "0x81\t\t#UNDEFINED", {}, "il byte 0x81 non ha un carattere");
    mapping("two bytes", "0x8140\t0x3000\t#IDEOGRAPHIC SPACE", {}, "la chiave 0x8140 è di più byte");
    mapping("line feed key", "0x0A\t0x000A\t#LINE FEED", {}, "il byte 0x0A non può");
    mapping("line feed char", "0x85\t0x000A", {}, "la sostituzione contiene un a capo");
    mapping("surrogate", "0x85\t0xD800", {}, "U+D800 non è un carattere");
    mapping("two characters", "0x85\t0x0041 0x0042", {}, "riga non riconosciuta");
    // Twenty hex digits are 80 bits, more than a 64-bit integer holds. The row asks for an orderly
    // refusal and checks just the start of the message, not how the number is shown.
    mapping("huge", "0x85\t0xFFFFFFFFFFFFFFFFFFFF", {}, "U+");
    mapping("not a mapping", "85=x", {}, "riga non riconosciuta");

    const auto json = [](const char* name, const QByteArray& entry, const QByteArray& appended, const QString& reason) {
        QTest::addRow("json: %s", name) << int(TTableFormat::Json)
                                        << "{\"format\": \"spooltab-cvtable\", \"entries\": [\n\n  " + entry + "\n]}"
                                        << appended << reason;
    };
    json("text alone", R"({"key": "à", "replacement": "a'"})", "\xE0=a'", "");
    // Hex digits stand for table bytes directly: "0961" is 09 and 61, a tab and "a". Lower case
    // digits are accepted as well.
    json("hex alone", R"({"key_hex": "e0", "replacement_hex": "0961"})", "\xE0=\ta", "");
    // When text and hex are both given they must name the same bytes; the euro sign is 0x80 in
    // Windows-1252, so they agree here. The unknown "note" member is skipped, nested values
    // included.
    json("both, agreeing",
         R"({"key": "€", "key_hex": "80", "replacement": "\u20ac", "replacement_hex": "80", "note": [1, {"a": null}]})",
         "\x80=\x80", "");
    json("escapes", R"({"key": "\u001b", "replacement": "\"\\\/\b\f\t"})", "\x1B=\"\\/\b\f\t", "");
    json("empty replacement", R"({"key": "=", "replacement": ""})", "==", "");
    // "à" is 0xE0 while the hex says 0xE1, and neither is preferred over the other: the entry is
    // refused.
    json("disagreeing", R"({"key": "à", "key_hex": "E1", "replacement": ""})", {}, "\"key\" e \"key_hex\" non dicono");
    json("odd hex", R"({"key_hex": "E", "replacement": ""})", {}, "\"key_hex\" non è");
    json("two-byte key", R"({"key_hex": "8140", "replacement": "x"})", {}, "la chiave 8140 è di 2 byte");
    // The refusal shows the key as hex, so "ab" appears as 6162.
    json("two-character key", R"({"key": "ab", "replacement": "x"})", {}, "la chiave 6162 è di 2 byte");
    json("empty key", R"({"key": "", "replacement": "x"})", {}, "la chiave è vuota");
    json("no replacement", R"({"key": "a"})", {}, "manca \"replacement\"");
    json("not in 1252", R"({"key": "a", "replacement": "→"})", {}, "«→» (U+2192)");
    json("line end", R"({"key": "a", "replacement": "x\ny"})", {}, "la sostituzione contiene un a capo");
    json("nul", R"({"key": "a", "replacement_hex": "00"})", {}, "la sostituzione contiene");
    json("a number", R"({"key": 97, "replacement": "x"})", {}, "chiave e sostituzione devono");
    json("no object", R"("a=x")", {}, "la voce non è un oggetto");
}

void TestTableInterchange::oneEntryFiles()
{
    QFETCH(int, format);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, line);
    QFETCH(QString, reason);
    const TImportPlan plan = PlanImport(TStringList{}, ReadTableFile(Bytes(file), static_cast<TTableFormat>(format)));
    if (!line.isEmpty()) {
        QCOMPARE(ToQList(plan.appended), ByteLines{line});
        QVERIFY(plan.refusals.empty());
        return;
    }
    QVERIFY(plan.appended.empty());
    // QCOMPARE leaves the function when it fails, so the front() calls below are reached with
    // exactly one refusal present.
    QCOMPARE(plan.refusals.size(), std::size_t(1));
    QCOMPARE(plan.refusals.front().line, 3);
    QVERIFY2(QString::fromStdString(plan.refusals.front().Reason()).startsWith(reason), plan.refusals.front().Reason().c_str());
}

void TestTableInterchange::jsonThatDoesNotParse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("no entries") << QByteArray("{\n\"format\": 1}") << "JSON non valido alla riga 2: manca l'elenco";
    QTest::newRow("unclosed") << QByteArray("{\"entries\": [\n{\"key\": \"a") << "JSON non valido alla riga 2: stringa non chiusa";
    QTest::newRow("trailing") << QByteArray("[]\n\nx") << "JSON non valido alla riga 3: testo dopo";
    QTest::newRow("raw line end") << QByteArray("[{\"key\": \"a\nb\"}]") << "JSON non valido alla riga 1: carattere di controllo";
    QTest::newRow("lone surrogate") << QByteArray("[{\"key\": \"\\ud800\"}]") << "JSON non valido alla riga 1: surrogato";
    // The outer bracket and the hundred inside it make 101 nested lists, properly closed, so depth
    // is the reason it fails and not the syntax.
    QTest::newRow("deep") << QByteArray("[" + QByteArray(100, '[') + QByteArray(100, ']') + "]") << "JSON non valido alla riga 1: troppi livelli";
    QTest::newRow("bad number") << QByteArray("[-]") << "JSON non valido alla riga 1: numero";
    QTest::newRow("entries not a list") << QByteArray("{\"entries\": {}}") << "JSON non valido alla riga 1: \"entries\" deve";
}

// A single bad entry becomes a refusal and reading goes on, but text that is not valid JSON, or
// lacks a list of entries, makes ReadTableFile throw, so nothing of it can be imported.
void TestTableInterchange::jsonThatDoesNotParse()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    try {
        ReadTableFile(Bytes(text), TTableFormat::Json);
        QFAIL("read");
    } catch (const std::exception& e) {
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(message), e.what());
    }
}

void TestTableInterchange::formIsToldFromTheContent_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("form"); // "" for none
    // The byte order mark and the blanks after it must be passed over before the first brace
    // decides the form.
    QTest::newRow("json object") << QByteArray("\xEF\xBB\xBF \n {\"entries\": []}") << "json";
    QTest::newRow("json list") << QByteArray("[]") << "json";
    QTest::newRow("mapping") << QByteArray("#\n#   Name: cp850 to Unicode table\n\n0x00\t0x0000\t#NULL\n") << "mapping";
    QTest::newRow("tbl") << QByteArray("; comment\r\n// another\r\n00=<00>\r\n") << "tbl";
    QTest::newRow("tbl token first") << QByteArray("@main\n41=A\n") << "tbl";
    QTest::newRow("comments alone") << QByteArray("# nothing yet\n\n") << "tbl";
    QTest::newRow("empty") << QByteArray() << "tbl";
    // The program's own table has the raw key byte before "=", where a .tbl file has hex digits,
    // so it must not be taken for one.
    QTest::newRow("CvTable itself") << QByteArray("\xE0=a'\r\n") << "";
    QTest::newRow("prose") << QByteArray("Caro operatore,\n") << "";
    // The literal is split after \x7F because the "E" that follows is a hex digit and would be
    // read as part of the escape.
    QTest::newRow("binary") << QByteArray("\x7F" "ELF\x02\x01", 6) << "";
}

void TestTableInterchange::formIsToldFromTheContent()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, form);
    const std::optional<TTableFormat> guess = GuessTableFormat(Bytes(text));
    // No guess gives a null QString, which compares equal to the empty string of the rows.
    QCOMPARE(guess ? QString::fromLatin1(TableFormatName(*guess)) : QString(), form);
}

void TestTableInterchange::keysInTheTableKeepTheirEntries()
{
    // The table: "à" and "=" have entries, "è" a line that is no entry.
    const TStringList table{"x", "\xE0=a'", "==uguale", "\xE8\xE8=no", "\xE0=second"};
    // The file is UTF-8 while the table holds Windows-1252 bytes, so "à" here has to become 0xE0
    // before it is compared with an entry. Keys are out of order to show that the plan sorts them.
    const std::string file = "  F9=u'\n"  // new, after blanks
                             "E0=à\n"   // a conflict: "a'" stays
                             "3D=uguale\n" // as the table has it
                             "E8=e'\n"  // new: the table has no entry of "è"
                             "F9=u\n"   // given again: refused
                             "41=A\n";
    const TImportPlan plan = PlanImport(table, ReadTableFile(file, TTableFormat::Tbl));
    QCOMPARE(ToQList(plan.appended), (ByteLines{"A=A", "\xE8=e'", "\xF9=u'"}));
    // An entry identical to the table's, here that of 3D, is counted but neither appended nor
    // reported.
    QCOMPARE(plan.alreadyThere, 1);
    QCOMPARE(plan.conflicts.size(), std::size_t(1));
    const TImportConflict& conflict = plan.conflicts.front();
    QCOMPARE(conflict.line, 2);
    QCOMPARE(conflict.key, 0xE0);
    QCOMPARE(conflict.tableLine, 2);
    QCOMPARE(conflict.kept, std::string("a'"));
    QCOMPARE(conflict.offered, std::string("\xE0"));
    QCOMPARE(plan.refusals.size(), std::size_t(1));
    QCOMPARE(plan.refusals.front().line, 5);
    const std::vector<std::string> messages = ImportMessages(plan);
    // The conflict and the refusal give one message apiece; the three appended lines and the entry
    // already present give none.
    QCOMPARE(messages.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(messages[0]),
             QStringLiteral("riga 2: 0xE0 «à» è già nella tabella alla riga 2 con «a'», che resta; «à» non è aggiunta."));
    QVERIFY(QString::fromStdString(messages[1]).startsWith(QStringLiteral("riga 5: la chiave 0xF9 «ù» è già alla riga 1")));
}

QTEST_GUILESS_MAIN(TestTableInterchange)
#include "tst_tableinterchange.moc"
