/*
 * Turns the FILE and FOLDER arguments into a list of spools, has each one surveyed for the bytes
 * it holds, and reports the bytes the conversion table does not cover yet. RunCheck drives the
 * whole check: it reads the table, expands the arguments with SpoolArguments, surveys the paths,
 * then hands the results to WriteCheck or WriteCheckJson and ends with CheckSummary. The lists of
 * paths, identities and coverages run in parallel, so index i means the same spool in each of
 * them. Sets of bytes travel as four 64-bit words, one bit per byte value. Output goes through the
 * sinks the caller passes in, rows apart from messages.
 */
#include "checkcommand.h"

#include "argumentbytes.h"
#include "codepage.h"
#include "commandline.h"
#include "commandtable.h"
#include "coveragecache.h"
#include "cp1252.h"
#include "errors.h"
#include "errortext.h"
#include "readfailure.h"
#include "spoolfolder.h"
#include "surveypool.h"
#include "tableentries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <functional>
#include <new>

#include <sys/stat.h>

namespace {

// The length is passed along, so a NUL inside the text does not cut the string short.
std::string Utf8(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// For display only: the shown form goes into messages and rows, while files are opened by the
// path's own bytes.
QString Shown(const std::string& path) { return ShownArgument(ArgumentText(path)); }

// Whether a path shows as its bytes are: all ASCII.
bool IsPlain(const std::string& path)
{
    // An empty path is not plain, because WriteCheck uses an empty name to mean "write the path
    // itself".
    return !path.empty() && std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != 0; });
}

// Padded to two digits: 10 gives "0A" and 164 gives "A4".
QString Hex(unsigned char byte) { return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper(); }

// Groups the digits the Italian way whatever the system's locale is: 1234567 gives "1.234.567".
QString Count(std::uint64_t n) { return QLocale(QLocale::Italian).toString(static_cast<qulonglong>(n)); }

// Follows symbolic links, so a link to a folder counts as a folder. When stat fails the answer is
// false: the path stays in the list as a file, and its failure can be told when it is read.
bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void WriteJson(const QJsonObject& document, const TOutputSink& out)
{
    // Compact form holds no line breaks, so the document is one line closed by the newline added
    // here.
    QByteArray json = QJsonDocument(document).toJson(QJsonDocument::Compact);
    json += '\n';
    out(std::string_view(json.constData(), static_cast<std::size_t>(json.size())));
}

// A character's first occurrence in a spool, as a JSON record.
// With `apart`, how many of its occurrences lie inside control sequences too.
QJsonObject CharacterRecord(const TSpoolCoverage& coverage, unsigned char byte, const TCodePage& codePage, bool apart)
{
    // Looked up by byte value. The counts and positions below go into JSON as doubles, which hold
    // whole numbers exactly up to 2^53.
    const TFirstOccurrence& first = coverage.first[byte];
    QJsonObject record{{"codice", byte},
            {"hex", Hex(byte)},
            {"carattere", QString(codePage.Symbol(byte))},
            {"occorrenze", static_cast<double>(coverage.count[byte])},
            {"pagina", static_cast<double>(first.page)},
            {"riga", static_cast<double>(first.line)},
            {"colonna", static_cast<double>(first.column)},
            {"contesto", ContextText(coverage, byte, codePage)}};
    // Without `apart` the key is left out rather than written as 0, so a reader can tell "not
    // looked for" from "none found".
    if (apart)
        record.insert("in_sequenze", static_cast<double>(coverage.inSequences[byte]));
    return record;
}

} // namespace

// For callers that have no use for the identities: they are collected and dropped, and no cache is
// preloaded.
std::vector<std::string> SpoolArguments(const std::vector<std::string>& arguments,
                                        std::vector<std::string>& unreadable)
{
    std::vector<std::optional<TFileIdentity>> identities;
    return SpoolArguments(arguments, unreadable, identities);
}

std::vector<std::string> SpoolArguments(const std::vector<std::string>& arguments,
                                        std::vector<std::string>& unreadable,
                                        std::vector<std::optional<TFileIdentity>>& identities,
                                        const TCoverageCache* cache, TCoverageReading reading)
{
    std::vector<std::string> paths;
    // From here on the two lists grow together, one identity for each path; a path added without
    // its identity would shift all that follow.
    identities.clear();
    for (const std::string& argument : arguments) {
        if (!IsFolder(argument)) {
            paths.push_back(argument);
            // An empty identity keeps the place of a file given by name, which no listing has
            // described.
            identities.emplace_back();
            continue;
        }
        // A folder that fails adds a message and the loop goes on with the next argument.
        // ListSpools returns its list whole, so a folder that throws there has added no path.
        try {
            // Stays empty without a cache. The lambda holds `argument` by reference, which is
            // sound only while this loop step lasts, so ListSpools must be done with it when it
            // returns.
            std::function<void()> preload;
            if (cache)
                preload = [cache, &argument, reading] { cache->Preload(argument, reading); };
            std::vector<TListedSpool> spools = ListSpools(argument, preload);
            paths.reserve(paths.size() + spools.size());
            identities.reserve(identities.size() + spools.size());
            for (TListedSpool& spool : spools) {
                paths.push_back(std::move(spool.path));
                identities.emplace_back(spool.identity);
            }
        } catch (const EFOpenError& e) {
            // Both texts are filled in by one call to arg, so a folder whose name contains "%2" is
            // not taken for the second placeholder.
            unreadable.push_back(
                Utf8(QStringLiteral("Impossibile leggere la cartella \"%1\": %2")
                         .arg(Shown(argument), QString::fromStdString(OpenFailureReason(e)))));
        }
    }
    return paths;
}

namespace {

// A byte's character in UTF-8, short enough to copy without a loop.
struct TSymbol {
    // A UTF-8 character takes at most 4 bytes. There is no closing NUL, so `size` must go with
    // every use.
    char bytes[4];
    std::size_t size;
};

// Whether the 8 bytes at `bytes` all lie in 0x20-0x7E: none below 0x20,
// none above 0x7E (the tests of "Bit Twiddling Hacks", exact for whether
// there is one).
bool AllPrintable(const char* bytes)
{
    // Each byte of the word is tested in its own lane, the result being its top bit. For `below`,
    // 0x1F - 0x20 wraps to 0xFF and sets the bit, while 0x41 - 0x20 = 0x21 does not. For `above`,
    // 0x7F + 1 = 0x80 sets it and 0x7E + 1 = 0x7F does not; or-ing in `w` catches 0x80 and up. A
    // borrow or carry into the next lane starts only from a byte that already fails, so it cannot
    // change the answer.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    std::uint64_t w;
    // memcpy reads from any address without alignment or aliasing trouble. Byte order does not
    // matter, since the lanes are treated alike.
    std::memcpy(&w, bytes, sizeof w);
    const std::uint64_t below = (w - kOnes * 0x20) & ~w & kHighs;
    const std::uint64_t above = ((w + kOnes * (127 - 0x7E)) | w) & kHighs;
    return !(below | above);
}

void Append(std::string& text, std::uint64_t n)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so to_chars cannot run out of
    // room.
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    text.append(digits, end);
}

} // namespace

// Works from byte to spool, not from spool to byte, which gives rows sorted by code first. It
// needs coverages[i] to be the survey of paths[i]. Characters, row beginnings and names are
// prepared ahead, so that a row is mostly copying.
void WriteCheck(const std::vector<std::string>& paths, const std::vector<TCoverageRef>& coverages,
                const TTableEntries& table, const TCodePage& codePage, const TOutputSink& out)
{
    // Each byte's character and each spool's name made once: a run may have thousands of rows.
    std::array<TSymbol, 256> symbols{};
    std::array<std::string, 256> lead;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        // A tab inside the context would open a new column, so it is shown as an arrow.
        const std::string utf8 = b == '\t' ? Utf8(QStringLiteral("→")) : Utf8(QString(codePage.Symbol(byte)));
        TSymbol& symbol = symbols[byte];
        // The limit keeps the copy inside the 4 bytes.
        symbol.size = std::min(utf8.size(), sizeof symbol.bytes);
        std::copy_n(utf8.begin(), symbol.size, symbol.bytes);
        // The first three columns with their tabs; for byte 164 the row begins "164", "A4" and its
        // character.
        lead[byte] = std::to_string(b) + '\t' + Utf8(Hex(byte)) + '\t' + Utf8(QString(codePage.Symbol(byte))) + '\t';
    }
    // Printable ASCII shows as itself: copied a run at a time.
    std::array<bool, 256> plain{};
    // A byte is plain when its character is that same single byte: "A" is, a tab is not, since its
    // arrow takes three bytes.
    for (int b = 0; b < 256; ++b)
        plain[static_cast<std::size_t>(b)] = symbols[static_cast<std::size_t>(b)].size == 1 &&
                                              static_cast<unsigned char>(symbols[static_cast<std::size_t>(b)].bytes[0]) == b;
    // Printable ASCII is plain in every code page; then 8 bytes of it are
    // told at a time.
    bool asciiPlain = true;
    // One byte in this range that shows as something else turns the 8-byte step off; the
    // byte-by-byte loop then does all the work with the same result.
    for (int b = 0x20; b <= 0x7E; ++b)
        asciiPlain = asciiPlain && plain[static_cast<std::size_t>(b)];
    // Alternates between a run of plain bytes copied in one go and one byte replaced by its
    // symbol. For "ab", tab, "c" it appends "ab", then the arrow, then "c".
    const auto context = [&](std::string& text, std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            std::size_t run = i;
            if (asciiPlain) {
                // The bound keeps the 8-byte read inside `bytes`.
                while (run + 8 <= bytes.size() && AllPrintable(bytes.data() + run))
                    run += 8;
            }
            // Takes the last bytes, fewer than 8, and the plain ones that stand before the byte
            // which stopped the step above.
            while (run < bytes.size() && plain[static_cast<unsigned char>(bytes[run])])
                ++run;
            text.append(bytes.data() + i, run - i);
            if (run < bytes.size()) {
                const TSymbol& symbol = symbols[static_cast<unsigned char>(bytes[run])];
                text.append(symbol.bytes, symbol.size);
                ++run;
            }
            i = run;
        }
    };
    // The bytes to convert that some spool holds, and each spool's name once.
    std::array<std::uint64_t, 4> wanted{};
    // An unreadable spool keeps its zeros, so no bit of it is ever found set and it gets no row.
    std::vector<std::array<std::uint64_t, 4>> held(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!coverages[i]->Readable())
            continue;
        held[i] = coverages[i]->HeldOutside();
        for (std::size_t w = 0; w < 4; ++w)
            wanted[w] |= held[i][w];
    }
    std::vector<std::string> names(paths.size());
    std::string text;
    // The extra 4096 bytes leave room for the row that passes 1 MiB, which is written out only
    // once it is complete.
    text.reserve((1 << 20) + 4096);
    text = "codice\thex\tcarattere\tfile\tpagina\triga\tcolonna\tcontesto\n";
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        // The place of a byte in the four words: 164 is word 2 (164 / 64) and bit 36 (164 - 128).
        const std::size_t word = static_cast<std::size_t>(b >> 6);
        const std::uint64_t bit = std::uint64_t{1} << (b & 63);
        // Passes over the spools only for a byte that will give at least one row.
        if (!(wanted[word] & bit) || !table.ToConvert(byte))
            continue;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (!(held[i][word] & bit))
                continue;
            // The shown form is made at a spool's first row and kept for the later ones. For a
            // plain path the name stays empty, and the path itself is written.
            if (names[i].empty() && !IsPlain(paths[i]))
                names[i] = Utf8(Shown(paths[i]));
            const TFirstOccurrenceView first = coverages[i]->first.View(byte);
            text += lead[byte];
            text += names[i].empty() ? paths[i] : names[i];
            text += '\t';
            Append(text, first.page);
            text += '\t';
            Append(text, first.line);
            text += '\t';
            Append(text, first.column);
            text += '\t';
            context(text, first.before);
            // The character itself goes between the bytes before and after it, translated by the
            // same rule.
            context(text, std::string_view(reinterpret_cast<const char*>(&byte), 1));
            context(text, first.after);
            text += '\n';
            // Sends about 1 MiB at a time, so memory does not grow with the number of rows.
            if (text.size() >= (1 << 20)) {
                out(text);
                text.clear();
            }
        }
    }
    // Sends what is left; with no rows at all this is the header line alone.
    out(text);
}

void WriteCheckJson(const std::vector<std::string>& paths, const std::vector<TCoverageRef>& coverages,
                    const TTableEntries& table, const TCodePage& codePage, const TOutputSink& out, bool apart)
{
    QJsonArray spools;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const TSpoolCoverage& coverage = *coverages[i];
        QJsonObject record{{"file", Shown(paths[i])}};
        if (!coverage.Readable()) {
            // "errore" takes the place of "da_convertire", so an unreadable spool differs from one
            // with nothing to convert, which has an empty list.
            record.insert("errore", QString::fromStdString(coverage.error));
        } else {
            QJsonArray characters;
            for (int b = 0; b < 256; ++b) {
                const auto byte = static_cast<unsigned char>(b);
                if (coverage.HoldsOutside(byte) && table.ToConvert(byte))
                    characters.append(CharacterRecord(coverage, byte, codePage, apart));
            }
            record.insert("da_convertire", characters);
        }
        spools.append(record);
    }
    WriteJson({{"spool", spools}}, out);
}

void WriteInventoryJson(const std::vector<std::string>& paths, const std::vector<TCoverageRef>& coverages,
                        const TTableEntries& table, const TCodePage& codePage, bool missingOnly,
                        const TOutputSink& out, bool apart)
{
    QJsonArray spools;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const TSpoolCoverage& coverage = *coverages[i];
        QJsonArray characters;
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            // A byte to convert that shows only inside sequences is none of the text's.
            if (!coverage.Holds(byte) || (missingOnly && (!table.ToConvert(byte) || !coverage.HoldsOutside(byte))))
                continue;
            QJsonObject character = CharacterRecord(coverage, byte, codePage, apart);
            character.insert("in_tabella", table.Has(byte));
            character.insert("sostituzione", Cp1252ToString(table.Replacement(byte)));
            characters.append(character);
        }
        spools.append(QJsonObject{{"file", Shown(paths[i])}, {"caratteri", characters}});
    }
    WriteJson({{"spool", spools}}, out);
}

std::string CheckSummary(const std::vector<TCoverageRef>& coverages, const TTableEntries& table,
                         std::size_t unreadable)
{
    // What could not be read is said too: "Tutto convertito" of the spools read only.
    const QString notRead = !unreadable     ? QString()
                            : unreadable == 1 ? QStringLiteral("; 1 non leggibile")
                                              : QStringLiteral("; %1 non leggibili").arg(Count(unreadable));
    // The table is asked once per byte here; each spool below then costs four AND operations.
    std::array<std::uint64_t, 4> toConvert{};
    for (int b = 0; b < 256; ++b)
        if (table.ToConvert(static_cast<unsigned char>(b)))
            toConvert[static_cast<std::size_t>(b >> 6)] |= std::uint64_t{1} << (b & 63);
    // The union over the spools, so a byte missing in three of them counts as one character, while
    // `holding` counts the spools.
    std::array<std::uint64_t, 4> missing{};
    std::uint64_t read = 0;
    std::uint64_t holding = 0;
    for (const TCoverageRef& coverage : coverages) {
        if (!coverage->Readable())
            continue;
        ++read;
        const std::array<std::uint64_t, 4> held = coverage->HeldOutside();
        bool holds = false;
        for (std::size_t w = 0; w < 4; ++w) {
            missing[w] |= held[w] & toConvert[w];
            holds = holds || (held[w] & toConvert[w]);
        }
        holding += holds;
    }
    std::uint64_t characters = 0;
    for (const std::uint64_t w : missing)
        characters += static_cast<std::uint64_t>(std::popcount(w));
    if (!characters)
        return Utf8(QStringLiteral("Tutto convertito: %1 spool%2\n").arg(Count(read), notRead));
    // If two spools out of 5 read hold 0x80 and one of them also 0xA4, both to convert, the text
    // is "2 caratteri da convertire in 2 spool su 5".
    const QString text = characters == 1 ? QStringLiteral("%1 carattere da convertire in %2 spool su %3%4\n")
                                         : QStringLiteral("%1 caratteri da convertire in %2 spool su %3%4\n");
    return Utf8(text.arg(Count(characters), Count(holding), Count(read), notRead));
}

int RunCheck(const TCommandLine& command, const TCodePage& codePage, const std::string& defaultTable,
             const TCoverageCache* cache, const TOutputSink& out, const TOutputSink& err, TSequenceSet sequences)
{
    // The same reading goes to the preload and to the survey, so that what is loaded from the
    // cache is what the survey asks for.
    const TCoverageReading reading{command.PageBreak(), sequences};
    const auto fail = [&](const std::string& message) { err(Utf8(ErrorBoxText(QString::fromStdString(message))) + '\n'); };
    try {
        const std::string tablePath = command.Table().isEmpty() ? defaultTable : command.TablePath();
        TTableEntries table;
        // Without a table nothing can be judged, so the run ends here, before any row is written.
        try {
            table = ReadCommandTable(tablePath);
        } catch (const std::exception& e) {
            fail(ReadFailureMessage(e));
            return kCheckUnreadable;
        }
        std::vector<std::string> unreadable;
        std::vector<std::optional<TFileIdentity>> identities;
        const std::vector<std::string> paths =
            SpoolArguments(command.FilePaths(), unreadable, identities, cache, reading);
        const std::vector<TCoverageRef> coverages = SurveyNow(paths, identities, cache, 0, reading);
        // The spools' errors follow the folders' messages in one list, whose size is the count the
        // summary gives.
        for (const TCoverageRef& coverage : coverages)
            if (!coverage->Readable())
                unreadable.push_back(coverage->error);
        if (command.Json())
            WriteCheckJson(paths, coverages, table, codePage, out, sequences != TSequenceSet::None);
        else
            WriteCheck(paths, coverages, table, codePage, out);
        for (const std::string& message : unreadable)
            fail(message);
        err(CheckSummary(coverages, table, unreadable.size()));
        // An unreadable spool or folder outweighs characters to convert: with both, the status is
        // 3, not 1.
        if (!unreadable.empty())
            return kCheckUnreadable;
        // One spool with something to convert settles the status, so the search stops there.
        for (const TCoverageRef& coverage : coverages)
            if (ToConvertCount(*coverage, table))
                return kCheckToConvert;
        return kCheckConverted;
    } catch (const std::exception& e) {
        // The result could not be written, or memory ran out.
        fail(ReadFailureMessage(e));
        return kCheckUnreadable;
    }
}
