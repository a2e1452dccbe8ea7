/*
 * Turns the table's entries into the bytes of one of three text formats, in a single pass over the
 * 256 possible keys. Each format appends its own piece per entry to the same buffer, while Json
 * also needs an opening and a closing around them. Keys that a format cannot express are reported
 * beside the bytes.
 */
#include "tableexport.h"

#include "cp1252.h"
#include "tableentries.h"
#include "tabletext.h"
#include "unicodename.h"

#include <QString>

namespace {

std::string Utf8(std::string_view tableBytes) { return Cp1252ToString(tableBytes).toUtf8().toStdString(); }

// A JSON string of UTF-8 `text`; control characters escaped.
std::string JsonString(const QString& text)
{
    std::string out = "\"";
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '"' || u == '\\') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
            out += "\\u" + QString::number(u, 16).toUpper().rightJustified(4, u'0').toStdString();
        } else {
            out += QString(ch).toUtf8().toStdString();
        }
    }
    return out + '"';
}

} // namespace

TTableExport ExportTable(const TTableEntries& entries, TTableFormat format)
{
    TTableExport result;
    std::string& out = result.bytes;
    if (format == TTableFormat::Json)
        out += "{\n  \"format\": \"spooltab-cvtable\",\n  \"version\": 1,\n  \"entries\": [";
    bool first = true;
    // An int counter, since an unsigned char would wrap from 255 to 0 and never end the loop.
    for (int b = 0; b < 256; ++b) {
        const auto key = static_cast<unsigned char>(b);
        if (!entries.Has(key))
            continue;
        const std::string_view replacement = entries.Replacement(key);
        switch (format) {
        case TTableFormat::Tbl:
            out += HexByte(key) + '=' + Utf8(replacement) + '\n';
            break;
        case TTableFormat::Mapping: {
            // An empty replacement is left out too, not just one of several bytes.
            if (replacement.size() != 1) {
                result.leftOut.push_back(key);
                break;
            }
            const char16_t code = Cp1252ToChar(static_cast<unsigned char>(replacement[0])).unicode();
            out += "0x" + HexByte(key) + "\t0x" + QString::number(code, 16).toUpper().rightJustified(4, u'0').toStdString() +
                   "\t#" + UnicodeName(code) + '\n';
            break;
        }
        case TTableFormat::Json:
            // The comma goes before every object but the first, so none trails the last.
            out += first ? "\n" : ",\n";
            out += "    {\"key\": " + JsonString(Cp1252ToChar(key)) + ", \"key_hex\": \"" + HexByte(key) +
                   "\", \"replacement\": " + JsonString(Cp1252ToString(replacement)) + ", \"replacement_hex\": \"" +
                   HexBytes(replacement) + "\"}";
            break;
        }
        first = false;
    }
    // Without entries the bracket closes at once, giving "entries": [].
    if (format == TTableFormat::Json)
        out += first ? "]\n}\n" : "\n  ]\n}\n";
    return result;
}
