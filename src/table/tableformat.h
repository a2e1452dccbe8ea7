#pragma once

#include <optional>
#include <string_view>

// The forms a conversion table takes outside spooltab:
// - Tbl: the byte-to-text tables of hex editors, "HH=text" a line;
// - Mapping: code page mapping files, "0xHH<TAB>0xUUUU<TAB>#NAME" a line;
// - Json: the entries with key and replacement as text and as hex bytes.
enum class TTableFormat { Tbl, Mapping, Json };

// "tbl", "mapping", "json".
const char* TableFormatName(TTableFormat format);
std::optional<TTableFormat> TableFormatByName(std::string_view name);

// The form of a table file, told from its content: after a UTF-8 byte order
// mark and blanks, "{" or "[" is JSON; otherwise the first line that is not
// blank and not a comment ("#", ";" or "//" first) decides: "0x" and hex
// digits is a mapping, hex digits and "=" or a hex editor's token ("/", "*",
// "$", "!", "@" first) is a tbl. A file of blank lines and comments alone is
// an empty tbl. Anything else: none.
std::optional<TTableFormat> GuessTableFormat(std::string_view bytes);
