#include "tableimport.h"

#include "codepage.h"
#include "cp1252.h"
#include "errors.h"
#include "jsontable.h"
#include "stringlist.h"
#include "tabletext.h"

#include <algorithm>
#include <array>
#include <map>

namespace {

// A key byte as the operator reads it: "0xE0 «à»".
std::string ShownKey(unsigned char key)
{
    const QString named(TCodePage::Windows1252().Named(key));
    return "0x" + HexByte(key) + " \xC2\xAB" + named.toUtf8().toStdString() + "\xC2\xBB";
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Why `key` cannot be a key of the table, or "".
std::string KeyProblem(unsigned char key)
{
    if (key == 0 || key == '\r' || key == '\n')
        return "il byte 0x" + HexByte(key) + " non può essere una chiave: in CvTable chiude la riga";
    return {};
}

// Why `replacement` (table bytes) cannot be kept in a table line, or "".
std::string ReplacementProblem(std::string_view replacement)
{
    if (replacement.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos)
        return "la sostituzione contiene un a capo o un byte nullo, che una riga di CvTable non può tenere";
    return {};
}

// Adds the entry of `key` and `replacement`, or its refusal.
void Take(TImportedTable& table, int line, unsigned char key, std::string replacement)
{
    std::string problem = KeyProblem(key);
    if (problem.empty())
        problem = ReplacementProblem(replacement);
    if (!problem.empty())
        table.refusals.push_back({line, problem});
    else
        table.entries.push_back({line, key, std::move(replacement)});
}

// The replacement text of a tbl or mapping line as table bytes.
std::optional<std::string> TextBytes(std::string_view text, bool utf8, std::string& problem)
{
    if (!utf8)
        return std::string(text); // Windows-1252: the bytes are the table's
    std::string bytes = TableBytesOf(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), problem);
    if (!problem.empty())
        return std::nullopt;
    return bytes;
}

void ReadTblLine(TImportedTable& table, int number, std::string_view line, bool utf8)
{
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || IsCommentLine(trimmed))
        return;
    const auto refuse = [&](std::string reason) { table.refusals.push_back({number, std::move(reason)}); };
    switch (trimmed[0]) {
    case '/': return refuse("token di fine (" + std::string(trimmed.substr(0, trimmed.find('='))) + "): non è una voce");
    case '*': return refuse("token di a capo: non è una voce");
    case '$': return refuse("codice di controllo: non è una voce");
    case '!': return refuse("cambio di tabella: non è una voce");
    case '@': return refuse("nome della tabella: non è una voce");
    default: break;
    }
    // Blanks before the key are passed over; the text after "=" is kept
    // exactly, blanks included.
    line = line.substr(line.find_first_not_of(" \t"));
    std::size_t hex = 0;
    while (hex < line.size() && HexDigit(line[hex]) >= 0)
        ++hex;
    if (hex == 0 || hex >= line.size() || line[hex] != '=' || hex % 2 != 0)
        return refuse("riga non riconosciuta: una voce è HH=testo");
    if (hex > 2)
        return refuse("la chiave " + std::string(line.substr(0, hex)) + " è di " + std::to_string(hex / 2) +
                      " byte: le chiavi della tabella sono di un byte");
    const auto key = static_cast<unsigned char>(HexDigit(line[0]) * 16 + HexDigit(line[1]));
    std::string problem;
    auto bytes = TextBytes(line.substr(hex + 1), utf8, problem);
    if (!bytes)
        return refuse(problem);
    Take(table, number, key, std::move(*bytes));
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
        value = std::min<std::uint64_t>(value * 16 + static_cast<std::uint64_t>(HexDigit(text[at])), 0xFFFFFFFFull);
        ++at;
    }
    return {value, at == 2 ? 0 : at};
}

void ReadMappingLine(TImportedTable& table, int number, std::string_view line)
{
    std::string_view rest = TrimBlanks(line);
    if (rest.empty() || rest[0] == '#')
        return;
    const auto refuse = [&](std::string reason) { table.refusals.push_back({number, std::move(reason)}); };
    const auto [key, keyLength] = HexNumber(rest);
    if (!keyLength || (keyLength < rest.size() && rest[keyLength] != ' ' && rest[keyLength] != '\t'))
        return refuse("riga non riconosciuta: una voce è 0xHH<TAB>0xUUUU");
    if (key > 0xFF)
        return refuse("la chiave " + std::string(rest.substr(0, keyLength)) +
                      " è di più byte: le chiavi della tabella sono di un byte");
    rest = TrimBlanks(rest.substr(keyLength));
    const auto [code, codeLength] = HexNumber(rest);
    if (!codeLength)
        return refuse("il byte 0x" + HexByte(static_cast<unsigned char>(key)) + " non ha un carattere");
    const std::string_view after = TrimBlanks(rest.substr(codeLength));
    if (!after.empty() && after[0] != '#')
        return refuse("riga non riconosciuta: una voce è 0xHH<TAB>0xUUUU, un solo carattere");
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return refuse("U+" + std::string(rest.substr(2, codeLength - 2)) + " non è un carattere Unicode");
    const char32_t ch = static_cast<char32_t>(code);
    std::string problem;
    std::string bytes = TableBytesOf(QString::fromUcs4(&ch, 1), problem);
    if (!problem.empty())
        return refuse(problem);
    Take(table, number, static_cast<unsigned char>(key), std::move(bytes));
}

} // namespace

TImportedTable ReadTableFile(std::string_view bytes, TTableFormat format)
{
    TImportedTable table;
    bytes = WithoutByteOrderMark(bytes);
    if (format == TTableFormat::Json) {
        for (TJsonEntry& entry : ReadJsonTable(bytes)) {
            if (!entry.problem.empty())
                table.refusals.push_back({entry.line, std::move(entry.problem)});
            else
                Take(table, entry.line, entry.key, std::move(entry.replacement));
        }
        return table;
    }
    const bool utf8 = IsUtf8(bytes);
    ForEachTextLine(bytes, [&](int number, std::string_view line) {
        if (line.find('\0') != std::string_view::npos)
            table.refusals.push_back({number, "la riga contiene un byte nullo"});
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
    for (const TImportedEntry& entry : imported.entries) {
        if (const TImportedEntry* earlier = first[entry.key]) {
            plan.refusals.push_back({entry.line, "la chiave " + ShownKey(entry.key) + " è già alla riga " +
                                                     std::to_string(earlier->line) + " del file: ignorata"});
            continue;
        }
        first[entry.key] = &entry;
        if (const int at = tableLine[entry.key]; at >= 0) {
            const std::string_view kept = table[at].substr(2);
            if (kept == entry.replacement)
                ++plan.alreadyThere;
            else
                plan.conflicts.push_back({entry.line, entry.key, at + 1, std::string(kept), entry.replacement});
        }
    }
    for (int b = 0; b < 256; ++b) {
        if (first[b] && tableLine[b] < 0) {
            const char key = static_cast<char>(b);
            plan.appended.push_back(std::string(1, key) + '=' + first[b]->replacement);
        }
    }
    std::stable_sort(plan.refusals.begin(), plan.refusals.end(),
                     [](const TImportRefusal& a, const TImportRefusal& b) { return a.line < b.line; });
    return plan;
}

std::vector<std::string> ImportMessages(const TImportPlan& plan)
{
    std::multimap<int, std::string> byLine;
    for (const TImportRefusal& refusal : plan.refusals)
        byLine.emplace(refusal.line, "riga " + std::to_string(refusal.line) + ": " + refusal.reason + '.');
    const auto shown = [](const std::string& bytes) { return "\xC2\xAB" + Utf8(Cp1252ToString(bytes)) + "\xC2\xBB"; };
    for (const TImportConflict& c : plan.conflicts)
        byLine.emplace(c.line, "riga " + std::to_string(c.line) + ": " + ShownKey(c.key) +
                                   " è già nella tabella alla riga " + std::to_string(c.tableLine) + " con " +
                                   shown(c.kept) + ", che resta; " + shown(c.offered) + " non è aggiunta.");
    std::vector<std::string> messages;
    for (auto& [line, text] : byLine)
        messages.push_back(std::move(text));
    return messages;
}
