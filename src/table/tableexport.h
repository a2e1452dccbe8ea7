#pragma once

#include "tableformat.h"

#include <string>
#include <vector>

class TTableEntries;

// A table written in another form, and the keys that form could not hold.
struct TTableExport {
    std::string bytes;
    std::vector<unsigned char> leftOut;
};

// The entries of the table (the first of each key), in key order, LF line
// ends:
// - Tbl: "HH=text", HH the key in upper-case hex, the text the replacement
//   read as Windows-1252, in UTF-8;
// - Mapping: "0xHH<TAB>0xUUUU<TAB>#NAME" for each replacement of one
//   character, UUUU its code point, NAME its Unicode name; the other keys
//   are left out;
// - Json: {"format": "spooltab-cvtable", "version": 1, "entries": [...]},
//   one object a line: "key" and "replacement" as text (Windows-1252 read
//   into Unicode), "key_hex" and "replacement_hex" as upper-case hex bytes.
TTableExport ExportTable(const TTableEntries& entries, TTableFormat format);
