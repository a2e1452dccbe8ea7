#include "tablemerge.h"

#include "errors.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace {

// Past this many differences the diff stops looking for the shortest one.
constexpr int kMaxDifferences = 1000;

// The character an entry is for: "==x" is the entry of "=" itself.
std::string_view KeyOf(std::string_view line)
{
    if (line.starts_with("=="))
        return line.substr(0, 1);
    const auto eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

// Equal elements that follow each other on both sides: x, y and the next
// count - 1 of each.
struct TMatchRun {
    int x = 0;
    int y = 0;
    int count = 0;
};

// Myers' diff of n elements of a and m of b, `same(x, y)` saying whether
// a's element x equals b's element y, as the runs of equal elements it
// keeps, in order; empty when the shortest script needs more than
// kMaxDifferences steps.
template <class TSame>
std::vector<TMatchRun> ShortestDiffMatches(int n, int m, const TSame& same)
{
    const int maxD = std::min(n + m, kMaxDifferences);
    const int offset = maxD + 1;
    std::vector<int> v(static_cast<std::size_t>(2 * maxD + 3), 0);
    std::vector<std::vector<int>> trace;
    auto at = [&](std::vector<int>& vec, int k) -> int& { return vec[static_cast<std::size_t>(k + offset)]; };
    for (int d = 0; d <= maxD; ++d) {
        trace.push_back(v);
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && at(v, k - 1) < at(v, k + 1))) ? at(v, k + 1) : at(v, k - 1) + 1;
            int y = x - k;
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            at(v, k) = x;
            if (x < n || y < m)
                continue;
            // Walk back through the saved fronts, collecting the diagonals.
            std::vector<TMatchRun> matches;
            int cx = n, cy = m;
            for (int e = d; e >= 0; --e) {
                std::vector<int>& front = trace[static_cast<std::size_t>(e)];
                const int ck = cx - cy;
                const int pk = (ck == -e || (ck != e && at(front, ck - 1) < at(front, ck + 1))) ? ck + 1 : ck - 1;
                const int px = at(front, pk);
                const int py = px - pk;
                const int count = std::max(0, std::min(cx - px, cy - py));
                cx -= count;
                cy -= count;
                if (count > 0)
                    matches.push_back({cx, cy, count});
                if (e > 0) {
                    cx = px;
                    cy = py;
                }
            }
            std::reverse(matches.begin(), matches.end());
            return matches;
        }
    }
    return {};
}

// The lines a shortest line diff keeps unchanged: the first `head` and the
// last `tail` lines of both, and the runs of the rest (from line x before
// and line y after), in increasing order of both. Past a bounded amount of work the rest
// counts as changed, which gives more conflicts but never loses a line.
struct TUnchanged {
    int head = 0;
    int tail = 0;
    std::vector<TMatchRun> middle;
};

// The lines of the file: `lines`, then `after`.
struct TTheirs {
    const TStringList& lines;
    const TStringList& after;

    int Count() const { return lines.Count() + after.Count(); }
    std::string_view operator[](int t) const
    {
        const int own = lines.Count();
        return t < own ? lines[t] : after[t - own];
    }
};

TUnchanged UnchangedLines(const TStringList& before, const TTheirs& after)
{
    const int n = before.Count();
    const int m = after.Count();
    TUnchanged unchanged;
    int& head = unchanged.head;
    while (head < n && head < m && before[head] == after[head])
        ++head;
    int& tail = unchanged.tail;
    while (tail < n - head && tail < m - head && before[n - 1 - tail] == after[m - 1 - tail])
        ++tail;
    // The middle, compared line by line: a table of millions of lines that
    // another program changed at both ends costs no copy of its lines.
    const int last = n - tail;
    const int lastAfter = m - tail;
    unchanged.middle = ShortestDiffMatches(last - head, lastAfter - head,
                                           [&](int x, int y) { return before[head + x] == after[head + y]; });
    for (TMatchRun& run : unchanged.middle) {
        run.x += head;
        run.y += head;
    }
    return unchanged;
}

} // namespace

TTableMerge::TTableMerge(const TStringList& loaded, const TStringList& mine, const std::vector<int>& origins,
                         const TStringList& theirs)
    : TTableMerge(loaded, mine, origins, theirs, NoLines())
{
}

const TStringList& TTableMerge::NoLines()
{
    static const TStringList none;
    return none;
}

TTableMerge::TTableMerge(const TStringList& loaded, const TStringList& mine, const std::vector<int>& origins,
                         const TStringList& theirLines, const TStringList& theirsAfter)
    : m_mine(mine), m_theirs(theirLines), m_theirsAfter(theirsAfter)
{
    if (static_cast<long long>(theirLines.Count()) + theirsAfter.Count() > INT32_MAX)
        throw EError("Too many lines");
    const TTheirs theirs{theirLines, theirsAfter};
    const int nLoaded = loaded.Count();
    const int nTheirs = theirs.Count();
    // Where each loaded line is in the editor now (-1: deleted there), and
    // the lines the editor added.
    std::vector<int> rowOf(static_cast<std::size_t>(nLoaded), -1);
    std::vector<int> added;
    for (int row = 0; row < mine.Count(); ++row) {
        const int origin = row < static_cast<int>(origins.size()) ? origins[static_cast<std::size_t>(row)] : -1;
        if (origin >= 0 && origin < nLoaded && rowOf[static_cast<std::size_t>(origin)] < 0)
            rowOf[static_cast<std::size_t>(origin)] = row;
        else
            added.push_back(row);
    }
    // The editor's row of a loaded line, or -1 when deleted there.
    auto rowOfLine = [&](int line) { return rowOf[static_cast<std::size_t>(line)]; };
    auto textOf = [&](int row) { return row < 0 ? std::optional<std::string_view>() : mine[row]; };
    auto mineChanged = [&](int line) {
        const int row = rowOfLine(line);
        return row < 0 || mine[row] != loaded[line];
    };

    // A loaded line that the file has unchanged takes the editor's version.
    auto keepOrApplyMine = [&](int line) {
        if (const int row = rowOfLine(line); row >= 0)
            AddMine(row);
    };
    // A loaded line that the file changed into its line `now`.
    auto settleChanged = [&](int line, int now) {
        const int row = rowOfLine(line);
        if (!mineChanged(line) || (row >= 0 && mine[row] == theirs[now])) {
            AddTheirs(now);
        } else if (theirs[now] == loaded[line]) {
            keepOrApplyMine(line);
        } else {
            const int c = AddConflict(line, loaded[line], textOf(row), theirs[now]);
            if (row >= 0)
                AddMine(row, c);
            AddTheirs(now, c);
        }
    };

    auto gap = [&](int l0, int l1, int t0, int t1) {
        if (l0 == l1) {
            for (int t = t0; t < t1; ++t)
                AddTheirs(t);
            return;
        }
        // Pair the loaded lines of the gap with lines of the same key in the
        // file, in order: those are taken as changed there, the others as
        // deleted there, and the file's lines left over as added there.
        std::map<std::string_view, std::vector<int>> byKey;
        for (int t = t0; t < t1; ++t)
            byKey[KeyOf(theirs[t])].push_back(t);
        int next = t0;
        std::vector<TStep> pending;
        for (int line = l0; line < l1; ++line) {
            int partner = -1;
            const auto found = byKey.find(KeyOf(loaded[line]));
            if (found != byKey.end()) {
                const auto it = std::lower_bound(found->second.begin(), found->second.end(), next);
                if (it != found->second.end())
                    partner = *it;
            }
            if (partner < 0) {
                const int row = rowOfLine(line);
                if (row >= 0 && mine[row] != loaded[line]) {
                    const int c = AddConflict(line, loaded[line], mine[row], std::nullopt);
                    pending.push_back(MineStep(row, c));
                } else if (row >= 0) {
                    m_deletedThere.push_back(line);
                    pending.push_back(MineStep(row, kDeletedThere));
                }
                continue;
            }
            for (const TStep& step : pending)
                Push(step);
            pending.clear();
            for (int t = next; t < partner; ++t)
                AddTheirs(t);
            settleChanged(line, partner);
            next = partner + 1;
        }
        for (const TStep& step : pending)
            Push(step);
        for (int t = next; t < t1; ++t)
            AddTheirs(t);
    };

    const TUnchanged unchanged = UnchangedLines(loaded, theirs);
    for (int line = 0; line < unchanged.head; ++line)
        keepOrApplyMine(line);
    int loadedPos = unchanged.head;
    int theirsPos = unchanged.head;
    for (const TMatchRun& run : unchanged.middle) {
        gap(loadedPos, run.x, theirsPos, run.y);
        for (int line = run.x; line < run.x + run.count; ++line)
            keepOrApplyMine(line);
        loadedPos = run.x + run.count;
        theirsPos = run.y + run.count;
    }
    gap(loadedPos, nLoaded - unchanged.tail, theirsPos, nTheirs - unchanged.tail);
    for (int line = nLoaded - unchanged.tail; line < nLoaded; ++line)
        keepOrApplyMine(line);
    for (const int row : added)
        AddMine(row);
}

TTableMerge::TStep TTableMerge::MineStep(int row, int conflict)
{
    return {static_cast<std::uint32_t>(row), conflict, 1, TSource::Mine};
}

void TTableMerge::Push(const TStep& step)
{
    // A line of a conflict is settled alone; plain lines, and lines the
    // file deleted, run together.
    if (!m_steps.empty() && step.conflict < 0) {
        TStep& last = m_steps.back();
        if (last.conflict == step.conflict && last.source == step.source && last.index + last.count == step.index) {
            ++last.count;
            return;
        }
    }
    m_steps.push_back(step);
}

void TTableMerge::AddMine(int row, int conflict) { Push(MineStep(row, conflict)); }

void TTableMerge::AddTheirs(int line, int conflict)
{
    const int own = m_theirs.Count();
    if (line < own)
        Push({static_cast<std::uint32_t>(line), conflict, 1, TSource::Theirs});
    else
        Push({static_cast<std::uint32_t>(line - own), conflict, 1, TSource::TheirsAfter});
}

int TTableMerge::AddConflict(int loadedLine, std::string_view loaded, const std::optional<std::string_view>& mine,
                             const std::optional<std::string_view>& theirs)
{
    TTableConflict c;
    c.loadedLine = loadedLine;
    c.loaded = loaded;
    if (mine)
        c.mine = std::string(*mine);
    if (theirs)
        c.theirs = std::string(*theirs);
    m_conflicts.push_back(std::move(c));
    return static_cast<int>(m_conflicts.size()) - 1;
}

void TTableMerge::ForEachLine(const std::vector<bool>& keepMine, bool keepDeleted,
                              const std::function<void(std::string_view line)>& take) const
{
    for (const TStep& step : m_steps) {
        if (step.conflict == kDeletedThere) {
            if (!keepDeleted)
                continue;
        } else if (step.conflict >= 0) {
            const auto c = static_cast<std::size_t>(step.conflict);
            const bool mineKept = c < keepMine.size() && keepMine[c];
            if (mineKept != (step.source == TSource::Mine))
                continue;
        }
        const TStringList& lines = step.source == TSource::Mine     ? m_mine
                                   : step.source == TSource::Theirs ? m_theirs
                                                                    : m_theirsAfter;
        for (std::uint32_t i = 0; i < step.count; ++i)
            take(lines[static_cast<int>(step.index + i)]);
    }
}

TStringList TTableMerge::Result(const std::vector<bool>& keepMine, bool keepDeleted) const
{
    TStringList result;
    ForEachLine(keepMine, keepDeleted, [&](std::string_view line) { result.Add(line); });
    return result;
}
