#pragma once

#include "tableformat.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TStringList;

// One entry read from a table file: its key byte and its replacement as
// the conversion table's bytes (Windows-1252), and where it was.
struct TImportedEntry {
    int line = 0;
    unsigned char key = 0;
    std::string replacement;
};

// Why a line of the file gives no entry.
enum class TRefusalKind {
    Unrecognised,       // detail: what an entry looks like
    MultiByteKey,       // detail: the key as written
    LineEndKey,         // detail: the key byte
    LineEndReplacement, // a CR, LF or NUL in the replacement
    NotInWindows1252,   // detail: the character (UTF-8), or ""
    EndToken,           // detail: the token
    LineBreakToken,
    ControlToken,
    TableSwitch,
    TableName,
    NulInLine,
    RepeatedKey,        // detail: the key byte; earlier: its first line
    NoCharacter,        // detail: the key byte
    NotUnicode,         // detail: the code point's hex digits
    Json,               // detail: the whole reason
};

// A line of the file that gives no entry, and why. Kept small (a short
// detail needs no memory of its own), since a file may refuse every line.
struct TImportRefusal {
    int line = 0;
    TRefusalKind kind = TRefusalKind::Unrecognised;
    int earlier = 0;
    std::string detail;

    // Why, for the operator (Italian, UTF-8).
    std::string Reason() const;
};

// What a table file holds: the entries it could give, in file order, and
// every other line that is not blank or a comment. Nothing in it is longer
// than the file.
struct TImportedTable {
    std::vector<TImportedEntry> entries;
    std::vector<TImportRefusal> refusals;
};

// Reads `bytes` as a table file of form `format`, as far as it can be read:
// a line that cannot be an entry of the conversion table (a key of more
// than one byte, a key or a replacement with a byte that ends a table line,
// a replacement that Windows-1252 cannot hold, a hex editor's token) is
// refused by its line. A tbl or mapping file is UTF-8 when it is well
// formed UTF-8, and Windows-1252 otherwise. Throws EError when the file is
// not what the form needs at all (JSON that does not parse).
TImportedTable ReadTableFile(std::string_view bytes, TTableFormat format);

// A key the table has already with another replacement: the table's entry
// stays.
struct TImportConflict {
    int line = 0;          // of the file
    unsigned char key = 0;
    int tableLine = 0;     // of the table, from 1
    std::string kept;      // the table's replacement
    std::string offered;   // the file's
};

// What an import adds to `table`: a key it has (first entry, as
// everywhere) keeps its entry, and a different replacement offered for it
// is a conflict; a key the file gives again after its first entry is
// refused; every other key becomes a new line, in key order, as "Salva"
// writes it ("==" for the "=" key).
struct TImportPlan {
    std::vector<std::string> appended;
    std::vector<TImportConflict> conflicts;
    std::vector<TImportRefusal> refusals; // the file's, and its repeated keys, by line
    int alreadyThere = 0;                 // entries the table has as they are
};
TImportPlan PlanImport(const TStringList& table, const TImportedTable& imported);

// Messages of the plan for the operator (UTF-8), in file line order:
// "riga 3: ..." for each conflict and refusal, made one at a time for
// `take` until it answers false.
void ForEachImportMessage(const TImportPlan& plan, const std::function<bool(const std::string& message)>& take);
// All of them.
std::vector<std::string> ImportMessages(const TImportPlan& plan);
