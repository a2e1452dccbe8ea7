#pragma once

#include "stringlist.h"
#include "tablemerge.h"

#include <functional>
#include <string>
#include <vector>

// The conversion table "CvTable" in the application folder: one entry per
// line, a character, "=" and the text that replaces it; bytes of code page
// 1252 with CR LF line ends when written.

std::string ConversionTablePath();

// The table's lines. A file that holds a NUL byte is refused (EError naming
// the file and the offset): the lines after it could not be kept, and a save
// would drop them. Throws EFOpenError when the file cannot be read.
TStringList ReadConversionTable(const std::string& path);

enum class TConflictChoice { KeepMine, KeepTheirs, Cancel };
using TConflictQuestion = std::function<TConflictChoice(const TTableConflict& conflict)>;

// Saves the editor's table `mine` (line i coming from line origins[i] of
// `loaded`, the table as the editor loaded it, or -1 for a new line) so that
// it never overwrites a change it did not read: under the save lock the file
// is read again, and when it is no longer what was loaded, the editor's
// changes are applied to it as it is now (TTableMerge). Each conflict is
// put to `ask`, with the lock released; if the file changed again meanwhile,
// the questions start over. Returns false when `ask` cancelled: nothing is
// written. Throws EFCreateError, or EError for a file that now holds a NUL.
bool SaveConversionTable(const std::string& path, const TStringList& loaded, const TStringList& mine,
                         const std::vector<int>& origins, const TConflictQuestion& ask);
