#include "linesearch.h"

#include "bytepattern.h"
#include "errors.h"
#include "pageindexer.h"
#include "stringlist.h"

#include <algorithm>
#include <climits>

namespace {

using TKey = TPageIndexer::TKey;

// Bytes of a long line searched between two looks at the cancel flag.
constexpr std::size_t kPiece = 256 * 1024;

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

    // What line `i` shows: its bytes without the form feeds that break a page.
    std::string_view Shown(std::uint64_t i) const
    {
        return m_index.Rule().Shown(m_lines[static_cast<TLineIndex>(i)]);
    }

    void CheckCancel() const
    {
        if (m_cancel.load(std::memory_order_relaxed))
            throw TSearchCancelled();
    }

    // The first match in `line` at `from` or after it, a piece at a time.
    std::size_t FirstIn(std::string_view line, std::size_t from) const
    {
        const std::size_t n = m_pattern.Length();
        for (std::size_t start = from; start < line.size(); start += kPiece) {
            CheckCancel();
            const std::size_t k = m_pattern.FindFirst(line.substr(0, start + kPiece + n - 1), start);
            if (k != TBytePattern::npos)
                return k;
        }
        return TBytePattern::npos;
    }

    // The last match in `line`, a piece at a time from its end.
    std::size_t LastIn(std::string_view line) const
    {
        const std::size_t n = m_pattern.Length();
        // The piece [lo, end) holds the starts lo to end - n.
        for (std::size_t end = line.size(); end >= n;) {
            CheckCancel();
            const std::size_t lo = end - n + 1 > kPiece ? end - n + 1 - kPiece : 0;
            const std::size_t k = m_pattern.FindLast(line.substr(lo, end - lo));
            if (k != TBytePattern::npos)
                return lo + k;
            if (lo == 0)
                break;
            end = lo + n - 1;
        }
        return TBytePattern::npos;
    }

    // The first match that starts at `from` or after it and before `before`.
    std::optional<TTextPos> Forward(TTextPos from, TTextPos before) const
    {
        const auto count = static_cast<std::uint64_t>(m_lines.Count());
        for (std::uint64_t i = from.line; i < count && i <= before.line; ++i) {
            CheckCancel();
            const std::string_view line = Shown(i);
            const std::uint64_t first = i == from.line ? from.col : 0;
            if (first > line.size())
                continue;
            const std::size_t k = FirstIn(line, static_cast<std::size_t>(first));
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
            CheckCancel();
            std::string_view line = Shown(i);
            // Only the matches that start before `before`.
            if (i == before.line && before.col < line.size())
                line = line.substr(0, static_cast<std::size_t>(before.col) + m_pattern.Length() - 1);
            const std::size_t k = LastIn(line);
            if (k != TBytePattern::npos && !Before({i, k}, notBelow))
                return TTextPos{i, k};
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
