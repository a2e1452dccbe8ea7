/*
 * Names the forms of a table file and tells a file's form from its bytes. The guess tries JSON
 * first, on the first character that is not blank, and then lets a single line decide. Names are
 * looked up through the function that gives them, so the two directions agree.
 */
#include "tableformat.h"

#include "tabletext.h"

#include <cctype>

namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

} // namespace

const char* TableFormatName(TTableFormat format)
{
    switch (format) {
    case TTableFormat::Tbl: return "tbl";
    case TTableFormat::Mapping: return "mapping";
    case TTableFormat::Json: return "json";
    }
    return "";
}

std::optional<TTableFormat> TableFormatByName(std::string_view name)
{
    for (const TTableFormat format : {TTableFormat::Tbl, TTableFormat::Mapping, TTableFormat::Json})
        if (name == TableFormatName(format))
            return format;
    return std::nullopt;
}

std::optional<TTableFormat> GuessTableFormat(std::string_view bytes)
{
    bytes = WithoutByteOrderMark(bytes);
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && (bytes[first] == '{' || bytes[first] == '['))
        return TTableFormat::Json;
    std::optional<TTableFormat> guess = TTableFormat::Tbl;
    ForEachTextLine(bytes, [&guess](int, std::string_view line) {
        line = TrimBlanks(line);
        if (line.empty() || IsCommentLine(line))
            return true;
        // Tested before the digit count below, which would stop at the "x" of "0x41" after one
        // digit and find no form.
        if (line.size() > 2 && line[0] == '0' && (line[1] == 'x' || line[1] == 'X') && IsHex(line[2]))
            guess = TTableFormat::Mapping;
        else if (line.find_first_of("/*$!@") == 0)
            guess = TTableFormat::Tbl;
        else {
            std::size_t hex = 0;
            while (hex < line.size() && IsHex(line[hex]))
                ++hex;
            // "41=A" counts two digits and then meets "=", so it is a tbl; "41" alone or "4G=A"
            // leaves no form.
            guess = hex > 0 && hex < line.size() && line[hex] == '=' ? std::optional(TTableFormat::Tbl) : std::nullopt;
        }
        return false;
    });
    return guess;
}
