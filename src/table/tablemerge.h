#pragma once

#include "stringlist.h"

#include <cstdint>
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
    // The same, the file's lines being `theirs` followed by `theirsAfter`:
    // two lists that may each share the lines of the table loaded, so that
    // what the file has in common with it, at either end, need not be read.
    // The result is the same as with the file's lines in one list.
    TTableMerge(const TStringList& loaded, const TStringList& mine, const std::vector<int>& origins,
                const TStringList& theirs, const TStringList& theirsAfter);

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
    // One line of the result: a line of the editor's or of the file's. A
    // line of a conflict is kept only when the conflict is settled for its
    // side (the editor's line for the editor), one of DeletedThere only when
    // the deletions are kept out.
    static constexpr int kDeletedThere = -2;
    // Where a line of the result comes from.
    enum class TSource : std::uint8_t { Mine, Theirs, TheirsAfter };
    // A run of lines that follow each other in one list: most of a merge
    // is a few runs, whatever the size of the table.
    struct TStep {
        std::uint32_t index = 0;
        std::int32_t conflict = -1;
        std::uint32_t count = 1;
        TSource source = TSource::Theirs;
    };
    static TStep MineStep(int row, int conflict = -1);
    static const TStringList& NoLines();
    // Appends `step`, as part of the last run when it continues it.
    void Push(const TStep& step);
    void AddMine(int row, int conflict = -1);
    void AddTheirs(int line, int conflict = -1);
    int AddConflict(int loadedLine, std::string_view loaded, const std::optional<std::string_view>& mine,
                    const std::optional<std::string_view>& theirs);

    const TStringList& m_mine;
    const TStringList& m_theirs;
    const TStringList& m_theirsAfter;
    std::vector<TStep> m_steps;
    std::vector<TTableConflict> m_conflicts;
    std::vector<int> m_deletedThere;
};
