#pragma once

#include "stringlist.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A line that the editor and another program both changed since the
// editor loaded the table.
struct TTableConflict {
    int loadedLine = 0;                 // its index in the table as loaded
    std::string loaded;                 // the line as loaded
    std::optional<std::string> mine;    // as the editor has it; none when deleted in the editor
    std::optional<std::string> theirs;  // as the file has it now; none when deleted there
};

// The editor's changes to the table it loaded (lines appended, edited and
// deleted), applied to the table as the file holds it now. A line changed
// on one side only takes that side's change; the editor's new lines go to
// the end. A line edited on both sides (to different texts), or edited on
// one side and deleted on the other, is a conflict that the caller settles.
// A line that the file no longer has and the editor left alone is deleted,
// unless the caller keeps the file's deletions out (a file half written by
// another program looks like one that lost its second half).
// Lines are compared whole, so line ends do not matter.
//
// The merge refers to the lines of the three lists, which must outlive it.
class TTableMerge {
public:
    // `origins[i]` is the index in `loaded` of the line that line i of
    // `mine` comes from, or -1 for a line added in the editor.
    TTableMerge(const TStringList& loaded, const TStringList& mine, const std::vector<int>& origins,
                const TStringList& theirs);

    const std::vector<TTableConflict>& Conflicts() const { return m_conflicts; }
    // The lines of the loaded table that the file deleted and the editor
    // left as they were, by their index in the loaded table.
    const std::vector<int>& DeletedThere() const { return m_deletedThere; }
    // The merged table, conflict c settled by keepMine[c]; the lines of
    // DeletedThere stay when `keepDeleted`.
    TStringList Result(const std::vector<bool>& keepMine = {}, bool keepDeleted = false) const;
    // The same, a line at a time, without gathering the table.
    void ForEachLine(const std::vector<bool>& keepMine, bool keepDeleted,
                     const std::function<void(std::string_view line)>& take) const;

private:
    // One line of the result; a line of a conflict is kept only when the
    // conflict is settled for its side, one of DeletedThere only when the
    // deletions are kept out.
    static constexpr int kDeletedThere = -2;
    struct TStep {
        std::string_view text;
        int conflict = -1;
        bool ifMine = false;
    };
    void Add(std::string_view text, int conflict = -1, bool ifMine = false);
    int AddConflict(int loadedLine, std::string_view loaded, const std::optional<std::string_view>& mine,
                    const std::optional<std::string_view>& theirs);

    std::vector<TStep> m_steps;
    std::vector<TTableConflict> m_conflicts;
    std::vector<int> m_deletedThere;
};

// The pairs (loaded line, line now) that a shortest line diff keeps
// unchanged, in increasing order of both. Past a bounded amount of work the
// rest counts as changed, which gives more conflicts but never loses a line.
std::vector<std::pair<int, int>> UnchangedLines(const TStringList& before, const TStringList& after);
