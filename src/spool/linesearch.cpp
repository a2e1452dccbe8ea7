/*
 * Searches a list of lines for a pattern and turns the match found into a page, row and column.
 * Positions are line and column pairs, compared in that order, and a pass covers the match starts
 * from one position up to, but not including, another. When the first pass finds nothing, a
 * wrapping search runs a second over the range left out. Each line is searched alone, so a match
 * cannot span two.
 */
#include "linesearch.h"

#include "bytepattern.h"
#include "errors.h"
#include "pageindexer.h"
#include "stringlist.h"

#include <algorithm>
#include <climits>

namespace {

using TKey = TPageIndexer::TKey;

// The search over a document of lines held in memory, line by line.
class TLineSearch {
public:
    TLineSearch(const TStringList& lines, const TPageIndexer& index, const TSearchRequest& request,
                const std::atomic<bool>& cancel)
        : m_lines(lines), m_index(index), m_pattern(request.pattern, request.fold), m_cancel(cancel)
    {
    }

    std::optional<TSearchHit> Run(const TSearchRequest& request)
    {
        const TTextPos end{static_cast<std::uint64_t>(m_lines.Count()), 0};
        const TTextPos start{0, 0};
        // A start past the last line becomes `end`: forward then finds nothing before wrapping,
        // and backward covers the whole text. It also keeps `before.line + 1` in Backward from
        // overflowing.
        const TTextPos from = Before(request.from, end) ? request.from : end;
        std::optional<TTextPos> at;
        bool wrapped = false;
        if (request.direction == TSearchDirection::Forward) {
            at = Forward(from, end);
            if (!at && request.wrap) {
                at = Forward(start, from);
                wrapped = true;
            }
        } else {
            at = Backward(from, start);
            if (!at && request.wrap) {
                at = Backward(end, from);
                wrapped = true;
            }
        }
        if (!at)
            return std::nullopt;
        const std::optional<TPageRecord> page = m_index.PageHolding(TKey::Line, at->line, m_cancel);
        if (!page)
            throw EListError(static_cast<long long>(std::min<std::uint64_t>(at->line, INT64_MAX)));
        return TSearchHit{page->number, at->line - page->linesBefore, at->col, at->line, m_pattern.Length(), wrapped};
    }

private:
    static bool Before(const TTextPos& a, const TTextPos& b)
    {
        return a.line < b.line || (a.line == b.line && a.col < b.col);
    }

    // What line `i` shows: its bytes without the form feed that ends a page.
    std::string_view Shown(std::uint64_t i) const
    {
        std::string_view line = m_lines[static_cast<TLineIndex>(i)];
        if (!line.empty() && line.back() == '\f')
            line.remove_suffix(1);
        return line;
    }

    // The first match that starts at `from` or after it and before `before`.
    std::optional<TTextPos> Forward(TTextPos from, TTextPos before) const
    {
        const auto count = static_cast<std::uint64_t>(m_lines.Count());
        for (std::uint64_t i = from.line; i < count && i <= before.line; ++i) {
            if (m_cancel.load(std::memory_order_relaxed))
                throw TSearchCancelled();
            const std::string_view line = Shown(i);
            const std::uint64_t first = i == from.line ? from.col : 0;
            // The column may lie past what the line shows, as column 9 of a 5-byte line; the
            // search then goes on at the next line.
            if (first > line.size())
                continue;
            const std::size_t k = m_pattern.FindFirst(line, static_cast<std::size_t>(first));
            // One try per line is enough: if the first match is not before the bound, no later one
            // on that line is.
            if (k != TBytePattern::npos && Before({i, k}, before))
                return TTextPos{i, k};
        }
        return std::nullopt;
    }

    // The last match that starts before `before` and at `notBelow` or after it.
    std::optional<TTextPos> Backward(TTextPos before, TTextPos notBelow) const
    {
        const auto count = static_cast<std::uint64_t>(m_lines.Count());
        for (std::uint64_t i = std::min(before.line + 1, count); i-- > notBelow.line;) {
            if (m_cancel.load(std::memory_order_relaxed))
                throw TSearchCancelled();
            const std::string_view line = Shown(i);
            std::optional<TTextPos> last;
            // Stepping by one byte also finds overlapping matches: "aa" in "aaa" matches at 0,
            // then at 1, which is kept.
            for (std::size_t k = m_pattern.FindFirst(line); k != TBytePattern::npos;
                 k = m_pattern.FindFirst(line, k + 1)) {
                const TTextPos at{i, k};
                if (!Before(at, before))
                    break;
                if (!Before(at, notBelow))
                    last = at;
            }
            if (last)
                return last;
        }
        return std::nullopt;
    }

    const TStringList& m_lines;
    const TPageIndexer& m_index;
    TBytePattern m_pattern;
    const std::atomic<bool>& m_cancel;
};

} // namespace

std::optional<TSearchHit> FindInLines(const TStringList& lines, const TPageIndexer& index,
                                      const TSearchRequest& request, const std::atomic<bool>& cancel)
{
    return TLineSearch(lines, index, request, cancel).Run(request);
}
