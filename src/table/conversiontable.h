#pragma once

#include "stillwait.h"
#include "stringlist.h"
#include "tableidentity.h"
#include "tablemerge.h"

#include <functional>
#include <string>
#include <vector>

// The conversion table "CvTable" in the application folder: one entry per
// line, a character, "=" and the text that replaces it; bytes of code page
// 1252 with CR LF line ends when written. Symbolic links named CvTable are
// followed only when they are the operator's or root's (ownlinks.h).

std::string ConversionTablePath();

// The table's lines. A file that holds a NUL byte is refused (EError naming
// the file and the offset): the lines after it could not be kept, and a save
// would drop them. Throws EFOpenError when the file cannot be read,
// EForeignLink for a link of another user.
TStringList ReadConversionTable(const std::string& path);

// The table as the editor read it, and which version of the file that was.
struct TTableSnapshot {
    TStringList lines;
    TTableIdentity identity;
    // The file had kept still before it was read and did not change while
    // it was read: the same identity later means the same lines.
    bool settled = false;
    // When the identity was taken.
    std::chrono::steady_clock::time_point readAt{};
};
// The same as ReadConversionTable, with the file's identity.
TTableSnapshot ReadConversionTableSnapshot(const std::string& path);

enum class TConflictChoice { KeepMine, KeepTheirs, Cancel };
using TConflictQuestion = std::function<TConflictChoice(const TTableConflict& conflict)>;

// Lines the file no longer has that the editor left alone: deleted by
// another program, or not written yet by one that rewrites the file.
struct TTableDeletions {
    int count = 0;                  // lines that are not empty
    std::vector<std::string> first; // the first few of them
};
// KeepMine keeps the lines, KeepTheirs deletes them, Cancel saves nothing.
using TDeletionsQuestion = std::function<TConflictChoice(const TTableDeletions& deletions)>;
// Up to this many such lines are deleted without a question.
inline constexpr int kFewDeletions = 3;

struct TSaveQuestions {
    TConflictQuestion conflict;
    TDeletionsQuestion deletions;
    // Told once when the save has to wait for another program to finish
    // writing the table.
    std::function<void()> waiting;
    // Told right before the new table replaces the old one, while a program
    // that opens the old one for writing is held back until it is replaced.
    std::function<void()> replacing;
};

// Saves the editor's table `mine` (line i coming from line origins[i] of
// `loaded`, or -1 for a new line) so that it never overwrites a change it
// did not read. Under the save lock the file is looked at again: one that
// nobody is writing and that still holds the lines loaded is replaced at
// once. Any other is merged, once no other program is writing it
// (OpenStillTable): the editor's changes are applied to the file as it is
// now (TTableMerge). Each conflict is put
// to `questions.conflict`, and more than kFewDeletions lines deleted by the
// file to `questions.deletions`, with the lock released; if the file
// changed meanwhile, the questions start over. Right before the new file
// replaces the old one, the old one's identity is compared with the one
// read: any change starts the save over. A program that opened the old file
// for writing in that moment writes into the replaced file: what it wrote is
// put back in place once it has finished, and the save starts over, so that
// the editor's changes are merged onto it. The table is written a line at a
// time, never gathered whole. Returns false when a question was cancelled:
// nothing is written. Throws EFCreateError, EError for a file that now
// holds a NUL or that another program keeps writing, EForeignLink.
bool SaveConversionTable(const std::string& path, const TTableSnapshot& loaded, const TStringList& mine,
                         const std::vector<int>& origins, const TSaveQuestions& questions,
                         const TStillTiming& timing = {});
