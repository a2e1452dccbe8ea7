/*
 * Turns the bytes of a table file into entries and refusals, then works out what they would add to
 * the conversion table. ReadTableFile hands each JSON entry or text line on until it ends in Take
 * or Refuse, which append to one TImportedTable. PlanImport compares those entries with the
 * table's lines and changes neither. ForEachImportMessage then merges the plan's conflicts and
 * refusals by line, and the wording of a refusal is made only there, through Reason.
 */
#include "tableimport.h"

#include "codepage.h"
#include "cp1252.h"
#include "errors.h"
#include "jsontable.h"
#include "stringlist.h"
#include "tabletext.h"

#include <algorithm>
#include <array>

namespace {

// A key byte as the operator reads it: "0xE0 «à»".
std::string ShownKey(unsigned char key)
{
    const QString named(TCodePage::Windows1252().Named(key));
    return "0x" + HexByte(key) + " \xC2\xAB" + named.toUtf8().toStdString() + "\xC2\xBB";
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The cast keeps bytes from 0x80 up positive where char is signed: the byte E0 gives 224, not -32.
// An empty detail gives 0.
unsigned char KeyOf(const std::string& detail) { return detail.empty() ? 0 : static_cast<unsigned char>(detail[0]); }

// Returns nothing, so that the readers can refuse a line and leave in one statement. `earlier`
// stays 0 here; PlanImport sets it for repeated keys.
void Refuse(TImportedTable& table, int line, TRefusalKind kind, std::string detail = {})
{
    table.refusals.push_back({line, kind, 0, std::move(detail)});
}

// Adds the entry of `key` and `replacement`, or its refusal.
void Take(TImportedTable& table, int line, unsigned char key, std::string replacement)
{
    // These three bytes would break a table line, as key or inside a replacement. The set below is
    // given its length of 3 because it starts with a NUL: taken as a plain C string it would be
    // empty and match nothing.
    if (key == 0 || key == '\r' || key == '\n')
        Refuse(table, line, TRefusalKind::LineEndKey, std::string(1, static_cast<char>(key)));
    else if (replacement.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
        Refuse(table, line, TRefusalKind::LineEndReplacement);
    else
        table.entries.push_back({line, key, std::move(replacement)});
}

// Gives at most one entry or refusal for a line: "41=A" ends in Take with key 0x41 and replacement
// "A". `utf8` says how to read the text after "=".
void ReadTblLine(TImportedTable& table, int number, std::string_view line, bool utf8)
{
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || IsCommentLine(trimmed))
        return;
    switch (trimmed[0]) {
    // The detail is what stands before "=": "/FF=end" gives "/FF", and a token without "=" is
    // taken whole.
    case '/': return Refuse(table, number, TRefusalKind::EndToken, std::string(trimmed.substr(0, trimmed.find('='))));
    case '*': return Refuse(table, number, TRefusalKind::LineBreakToken);
    case '$': return Refuse(table, number, TRefusalKind::ControlToken);
    case '!': return Refuse(table, number, TRefusalKind::TableSwitch);
    case '@': return Refuse(table, number, TRefusalKind::TableName);
    default: break;
    }
    // Blanks before the key are passed over; the text after "=" is kept
    // exactly, blanks included.
    line = line.substr(line.find_first_not_of(" \t"));
    std::size_t hex = 0;
    while (hex < line.size() && HexDigit(line[hex]) >= 0)
        ++hex;
    // The length is tested before line[hex] is read, since a line of digits alone ends there.
    // "4=A" has an odd count and is not recognised; "4142=AB" passes with 4 digits and is refused
    // next as a key of several bytes.
    if (hex == 0 || hex >= line.size() || line[hex] != '=' || hex % 2 != 0)
        return Refuse(table, number, TRefusalKind::Unrecognised, "HH=testo");
    if (hex > 2)
        return Refuse(table, number, TRefusalKind::MultiByteKey, std::string(line.substr(0, hex)));
    // Exactly two digits are left at this point: "E0" gives 14 * 16 + 0 = 224.
    const auto key = static_cast<unsigned char>(HexDigit(line[0]) * 16 + HexDigit(line[1]));
    const std::string_view text = line.substr(hex + 1);
    if (!utf8)
        return Take(table, number, key, std::string(text)); // Windows-1252: the bytes are the table's
    std::string bytes;
    std::string missing;
    // On failure `missing` becomes the refusal's detail, from which Reason makes the message.
    if (!TableBytesOf(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), bytes, missing))
        return Refuse(table, number, TRefusalKind::NotInWindows1252, std::move(missing));
    Take(table, number, key, std::move(bytes));
}

// "0x" and hex digits at the start of `text`: their value (capped) and
// length, or a length of 0.
std::pair<std::uint64_t, std::size_t> HexNumber(std::string_view text)
{
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return {0, 0};
    std::uint64_t value = 0;
    std::size_t at = 2;
    while (at < text.size() && HexDigit(text[at]) >= 0) {
        // Without the cap a long number would wrap round in 64 bits: "0x1", fourteen zeros and
        // "41" would come out as 0x41 and pass for a valid key. Once reached, the cap holds
        // whatever digits follow.
        value = std::min<std::uint64_t>(value * 16 + static_cast<std::uint64_t>(HexDigit(text[at])), 0xFFFFFFFFull);
        ++at;
    }
    // The length counts the "0x" too, so callers can cut the number off the text: "0x0041" gives
    // 6. "0xZZ" has no digits and gives 0.
    return {value, at == 2 ? 0 : at};
}

// Reads the key, then the code point, from what is left of the line each time: in
// "0x41<TAB>0x0041<TAB>#NAME" the key takes 4 characters, the code 6, and "#NAME" is passed over.
void ReadMappingLine(TImportedTable& table, int number, std::string_view line)
{
    std::string_view rest = TrimBlanks(line);
    if (rest.empty() || rest[0] == '#')
        return;
    const auto [key, keyLength] = HexNumber(rest);
    // A blank or the line's end must follow the key, so "0x41Z" is refused whole and not read as
    // 0x41.
    if (!keyLength || (keyLength < rest.size() && rest[keyLength] != ' ' && rest[keyLength] != '\t'))
        return Refuse(table, number, TRefusalKind::Unrecognised, "0xHH<TAB>0xUUUU");
    // The value decides, not the number of digits: "0x0041" is the one-byte key 0x41, while
    // "0x8140" is refused.
    if (key > 0xFF)
        return Refuse(table, number, TRefusalKind::MultiByteKey, std::string(rest.substr(0, keyLength)));
    const std::string keyByte(1, static_cast<char>(key));
    rest = TrimBlanks(rest.substr(keyLength));
    const auto [code, codeLength] = HexNumber(rest);
    // Also the case of a byte listed with only a comment after it, such as "0x81<TAB>#UNDEFINED".
    if (!codeLength)
        return Refuse(table, number, TRefusalKind::NoCharacter, keyByte);
    const std::string_view after = TrimBlanks(rest.substr(codeLength));
    // A second code point, as in "0x41 0x0041 0x0300", is left over here and refuses the line,
    // rather than being dropped from the entry.
    if (!after.empty() && after[0] != '#')
        return Refuse(table, number, TRefusalKind::Unrecognised, "0xHH<TAB>0xUUUU, un solo carattere");
    // Surrogates and numbers past the end of Unicode are no characters; a capped number is caught
    // here too. The detail loses its "0x" because Reason writes "U+" before it: "0xD800" is shown
    // as U+D800.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return Refuse(table, number, TRefusalKind::NotUnicode, std::string(rest.substr(2, codeLength - 2)));
    const char32_t ch = static_cast<char32_t>(code);
    std::string bytes;
    std::string missing;
    if (!TableBytesOf(QString::fromUcs4(&ch, 1), bytes, missing))
        return Refuse(table, number, TRefusalKind::NotInWindows1252, std::move(missing));
    Take(table, number, static_cast<unsigned char>(key), std::move(bytes));
}

} // namespace

std::string TImportRefusal::Reason() const
{
    switch (kind) {
    case TRefusalKind::Unrecognised: return "riga non riconosciuta: una voce è " + detail;
    case TRefusalKind::MultiByteKey:
        // A tbl key is an even run of digits, two to a byte, so "4142" is shown as 2 bytes. A
        // mapping key keeps its "0x" and is only said to have more than one.
        return "la chiave " + detail + " è di " +
               (detail.substr(0, 2) == "0x" || detail.substr(0, 2) == "0X" ? std::string("più")
                                                                            : std::to_string(detail.size() / 2)) +
               " byte: le chiavi della tabella sono di un byte";
    case TRefusalKind::LineEndKey:
        return "il byte 0x" + HexByte(KeyOf(detail)) + " non può essere una chiave: in CvTable chiude la riga";
    case TRefusalKind::LineEndReplacement:
        return "la sostituzione contiene un a capo o un byte nullo, che una riga di CvTable non può tenere";
    case TRefusalKind::NotInWindows1252: return NotInWindows1252(detail);
    case TRefusalKind::EndToken: return "token di fine (" + detail + "): non è una voce";
    case TRefusalKind::LineBreakToken: return "token di a capo: non è una voce";
    case TRefusalKind::ControlToken: return "codice di controllo: non è una voce";
    case TRefusalKind::TableSwitch: return "cambio di tabella: non è una voce";
    case TRefusalKind::TableName: return "nome della tabella: non è una voce";
    case TRefusalKind::NulInLine: return "la riga contiene un byte nullo";
    case TRefusalKind::RepeatedKey:
        return "la chiave " + ShownKey(KeyOf(detail)) + " è già alla riga " + std::to_string(earlier) +
               " del file: ignorata";
    case TRefusalKind::NoCharacter: return "il byte 0x" + HexByte(KeyOf(detail)) + " non ha un carattere";
    case TRefusalKind::NotUnicode: return "U+" + detail + " non è un carattere Unicode";
    case TRefusalKind::Json: return detail;
    }
    return detail;
}

TImportedTable ReadTableFile(std::string_view bytes, TTableFormat format)
{
    TImportedTable table;
    bytes = WithoutByteOrderMark(bytes);
    if (format == TTableFormat::Json) {
        for (TJsonEntry& entry : ReadJsonTable(bytes)) {
            // An entry without a problem still goes through Take, so a line feed in a JSON
            // replacement is refused as in the other forms.
            if (!entry.problem.empty())
                Refuse(table, entry.line, TRefusalKind::Json, std::move(entry.problem));
            else
                Take(table, entry.line, entry.key, std::move(entry.replacement));
        }
        return table;
    }
    // Judged once for the whole file: a single malformed sequence makes every tbl line
    // Windows-1252. Mapping lines give their characters as numbers and do not need it.
    const bool utf8 = IsUtf8(bytes);
    ForEachTextLine(bytes, [&](int number, std::string_view line) {
        // Tested before either reader sees the line, so neither has to deal with a NUL.
        if (line.find('\0') != std::string_view::npos)
            Refuse(table, number, TRefusalKind::NulInLine);
        else if (format == TTableFormat::Tbl)
            ReadTblLine(table, number, line, utf8);
        else
            ReadMappingLine(table, number, line);
        return true;
    });
    return table;
}

TImportPlan PlanImport(const TStringList& table, const TImportedTable& imported)
{
    // The first line of each key, as TTableEntries finds it.
    std::array<int, 256> tableLine;
    tableLine.fill(-1);
    // Goes from the last line up so that the first line of a key is written last and stays: with
    // "A=1" at index 0 and "A=2" at index 5, 'A' ends at 0. A key still at -1 is not in the table.
    for (int i = table.Count() - 1; i >= 0; --i) {
        const std::string_view line = table[i];
        if (line.size() >= 2 && line[0] == '=' && line[1] == '=')
            tableLine['='] = i;
        else if (line.size() >= 2 && line[1] == '=')
            tableLine[static_cast<unsigned char>(line[0])] = i;
    }
    TImportPlan plan;
    plan.refusals = imported.refusals;
    std::array<const TImportedEntry*, 256> first{};
    bool repeated = false;
    for (const TImportedEntry& entry : imported.entries) {
        // Only a key's first entry is compared with the table. Later ones are refused even when
        // their replacement is the same, and the refusal points back to the first line.
        if (const TImportedEntry* earlier = first[entry.key]) {
            plan.refusals.push_back({entry.line, TRefusalKind::RepeatedKey, earlier->line,
                                     std::string(1, static_cast<char>(entry.key))});
            repeated = true;
            continue;
        }
        first[entry.key] = &entry;
        if (const int at = tableLine[entry.key]; at >= 0) {
            // Lines recorded in tableLine have at least two bytes, so the cut is in range; "A="
            // gives an empty replacement.
            const std::string_view kept = table[at].substr(2);
            if (kept == entry.replacement)
                ++plan.alreadyThere;
            else
                plan.conflicts.push_back({entry.line, entry.key, at + 1, std::string(kept), entry.replacement});
        }
    }
    // The index is the unsigned byte, so keys from 0x80 up come after the ASCII ones. For the key
    // "=" the same expression gives "==" and the replacement.
    for (int b = 0; b < 256; ++b) {
        if (first[b] && tableLine[b] < 0) {
            const char key = static_cast<char>(b);
            plan.appended.push_back(std::string(1, key) + '=' + first[b]->replacement);
        }
    }
    // Repeated keys were added after the file's own refusals, and the merge in
    // ForEachImportMessage needs them by line. The sort is stable, so refusals of the same line
    // stay in the order they were added.
    if (repeated)
        std::stable_sort(plan.refusals.begin(), plan.refusals.end(),
                         [](const TImportRefusal& a, const TImportRefusal& b) { return a.line < b.line; });
    return plan;
}

void ForEachImportMessage(const TImportPlan& plan, const std::function<bool(const std::string& message)>& take)
{
    // Replacements are held as Windows-1252 bytes, while the messages are UTF-8.
    const auto shown = [](const std::string& bytes) { return "\xC2\xAB" + Utf8(Cp1252ToString(bytes)) + "\xC2\xBB"; };
    // Refusals and conflicts are each in line order: merged as they go.
    std::size_t r = 0;
    std::size_t c = 0;
    while (r < plan.refusals.size() || c < plan.conflicts.size()) {
        std::string message;
        if (c < plan.conflicts.size() && (r >= plan.refusals.size() || plan.conflicts[c].line < plan.refusals[r].line)) {
            const TImportConflict& conflict = plan.conflicts[c++];
            message = "riga " + std::to_string(conflict.line) + ": " + ShownKey(conflict.key) +
                      " è già nella tabella alla riga " + std::to_string(conflict.tableLine) + " con " +
                      shown(conflict.kept) + ", che resta; " + shown(conflict.offered) + " non è aggiunta.";
        } else {
            const TImportRefusal& refusal = plan.refusals[r++];
            message = "riga " + std::to_string(refusal.line) + ": " + refusal.Reason() + '.';
        }
        // Stopping here leaves the remaining messages unmade, which spares a caller that shows
        // only the first few.
        if (!take(message))
            return;
    }
}

std::vector<std::string> ImportMessages(const TImportPlan& plan)
{
    std::vector<std::string> messages;
    // Answers true each time, so the walk reaches the end of the plan.
    ForEachImportMessage(plan, [&messages](const std::string& message) {
        messages.push_back(message);
        return true;
    });
    return messages;
}
