#include "filesearch.h"

#include "bytepattern.h"
#include "bytesource.h"
#include "errors.h"
#include "pageindexer.h"
#include "pagerecord.h"
#include "pagescanner.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using TKey = TPageIndexer::TKey;

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
// Bytes searched at a time; the next piece overlaps it by the pattern's length.
constexpr std::size_t kPiece = 256 * 1024;
// Bytes read at a time while counting lines.
constexpr std::size_t kWalkPiece = 64 * 1024;

bool EndsLine(char byte) { return byte == '\r' || byte == '\n'; }

// Whether the match at `at` takes in the form feed that ends a page: a form
// feed right before a line end, or at the end of the text, is not shown
// (under the rules that end pages so).
bool TakesPageEnd(TPageRule rule, std::string_view view, std::size_t at, std::size_t length, bool textEndsAfterView)
{
    if (view[at + length - 1] != '\f' || (rule.Kind() != TPageBreak::End && rule.Kind() != TPageBreak::Any))
        return false;
    const std::size_t next = at + length;
    if (next == view.size())
        return textEndsAfterView;
    return EndsLine(view[next]);
}

// The search over a document read from its file, by byte offsets.
class TFileSearch {
public:
    TFileSearch(const TByteSource& source, const TPageIndexer& index, const TSearchRequest& request,
                const std::atomic<bool>& cancel)
        : m_source(source), m_index(index), m_rule(index.Rule()), m_pattern(request.pattern, request.fold),
          m_cancel(cancel)
    {
    }

    std::optional<TSearchHit> Run(const TSearchRequest& request)
    {
        const std::uint64_t from = OffsetOf(request.from);
        std::optional<std::uint64_t> at;
        bool wrapped = false;
        if (request.direction == TSearchDirection::Forward) {
            at = Forward(from, kNoLimit);
            if (!at && request.wrap) {
                at = Forward(m_index.TextStart(), from);
                wrapped = true;
            }
        } else {
            at = Backward(from, m_index.TextStart());
            if (!at && request.wrap) {
                at = Backward(TextEnd(), from);
                wrapped = true;
            }
        }
        if (!at)
            return std::nullopt;
        TSearchHit hit = HitAt(*at);
        hit.wrapped = wrapped;
        return hit;
    }

private:
    // A buffer of at least `size` bytes, kept for the whole search.
    char* Buffer(std::size_t size)
    {
        if (size > m_bufferSize) {
            m_buffer.reset(new char[size]);
            m_bufferSize = size;
        }
        return m_buffer.get();
    }

    // Whether the match at `at` of `view`, read from `viewStart`, starts with
    // the form feed that begins a page: a form feed that starts its line,
    // under the rules that begin pages so, is not shown.
    bool TakesPageStart(std::string_view view, std::size_t at, std::uint64_t viewStart)
    {
        if (view[at] != '\f' || (m_rule.Kind() != TPageBreak::Start && m_rule.Kind() != TPageBreak::Any))
            return false;
        if (at > 0)
            return EndsLine(view[at - 1]);
        if (viewStart <= m_index.TextStart())
            return true;
        char before = '\0';
        if (m_source.ReadAt(viewStart - 1, &before, 1) != 1)
            throw ESpoolChanged(m_source.Path());
        return EndsLine(before);
    }

    void CheckCancel() const
    {
        if (m_cancel.load(std::memory_order_relaxed))
            throw TSearchCancelled();
    }

    // Reads [offset, offset + count), cut where the text ends (its first
    // NUL, or one outside the control sequences the index follows);
    // `textEnds` is set when the text ends there.
    std::string_view Read(std::uint64_t offset, std::size_t count, bool& textEnds)
    {
        char* buffer = Buffer(count);
        const std::size_t got = m_source.ReadAt(offset, buffer, count);
        if (got < count)
            throw ESpoolChanged(m_source.Path()); // the file is shorter than when it was opened
        const void* nul = std::memchr(buffer, '\0', count);
        if (nul && m_index.Sequences() != TSequenceSet::None) {
            // NULs before where the index has seen the text go on are bytes
            // of it; for one after that, the index says.
            auto firstNulFrom = [&](std::uint64_t from) -> const void* {
                const std::size_t k =
                    from > offset ? static_cast<std::size_t>(std::min<std::uint64_t>(from - offset, count)) : 0;
                return std::memchr(buffer + k, '\0', count - k);
            };
            nul = firstNulFrom(m_index.TextThrough());
            if (nul && !m_index.Progress().complete) {
                TextEnd();
                nul = firstNulFrom(m_index.TextThrough());
            }
        }
        const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - buffer) : count;
        textEnds = nul || offset + count >= m_index.TextLimit();
        return {buffer, length};
    }

    // The first match that starts in [from, before).
    std::optional<std::uint64_t> Forward(std::uint64_t from, std::uint64_t before)
    {
        const std::size_t n = m_pattern.Length();
        const std::uint64_t limit = m_index.TextLimit();
        for (std::uint64_t pos = from; pos < before && pos < limit; pos += kPiece) {
            CheckCancel();
            bool textEnds = false;
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece + n, limit - pos));
            const std::string_view view = Read(pos, count, textEnds);
            const std::uint64_t starts = std::min<std::uint64_t>(kPiece, before - pos);
            for (std::size_t k = m_pattern.FindFirst(view); k < starts; k = m_pattern.FindFirst(view, k + 1)) {
                if (!TakesPageEnd(m_rule, view, k, n, textEnds) && !TakesPageStart(view, k, pos))
                    return pos + k;
            }
            if (view.size() < count || textEnds)
                break;
        }
        return std::nullopt;
    }

    // The last match that starts in [notBelow, before).
    std::optional<std::uint64_t> Backward(std::uint64_t before, std::uint64_t notBelow)
    {
        const std::size_t n = m_pattern.Length();
        const std::uint64_t limit = m_index.TextLimit();
        for (std::uint64_t hi = std::min(before, limit); hi > notBelow;) {
            CheckCancel();
            const std::uint64_t lo = std::max(notBelow, hi > kPiece ? hi - kPiece : 0);
            bool textEnds = false;
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(hi - lo + n, limit - lo));
            const std::string_view view = Read(lo, count, textEnds);
            // The matches that start before hi, from the last one down: each
            // one passed over ends a page, so none of them overlap.
            std::string_view starts = view.substr(0, static_cast<std::size_t>(hi - lo) + n - 1);
            for (std::size_t k = m_pattern.FindLast(starts); k != TBytePattern::npos;
                 k = m_pattern.FindLast(starts)) {
                if (!TakesPageEnd(m_rule, view, k, n, textEnds) && !TakesPageStart(view, k, lo))
                    return lo + k;
                starts = starts.substr(0, k + n - 1);
            }
            hi = lo;
        }
        return std::nullopt;
    }

    // Where the text ends, which the index finds: waits for it.
    std::uint64_t TextEnd()
    {
        for (;;) {
            CheckCancel();
            // Read before the progress: a worker marks the index complete
            // before it stops.
            const bool indexing = m_index.Indexing();
            const auto progress = m_index.Progress();
            if (progress.changed)
                throw ESpoolChanged(m_source.Path());
            if (progress.complete)
                return progress.textEnd;
            if (!indexing)
                throw EError("L'indice delle pagine di \"" + m_source.Path() + "\" non è in costruzione");
            m_index.WaitForScan(std::chrono::milliseconds(10));
        }
    }

    // Counts the line ends in [from, to), from a line start, stopping once
    // `lines` of them have been counted; returns the start of the line
    // reached, and in `counted` how many line ends lie before it.
    std::uint64_t WalkLines(std::uint64_t from, std::uint64_t to, std::uint64_t lines, std::uint64_t& counted)
    {
        counted = 0;
        std::uint64_t lineStart = from;
        // Where the last CR was, once there was one.
        std::optional<std::uint64_t> lastCR;
        // No more than the walk reads: a short text takes a short buffer.
        const auto pieceSize = static_cast<std::size_t>(std::min<std::uint64_t>(kWalkPiece, to - std::min(from, to)));
        char* piece = Buffer(std::max<std::size_t>(pieceSize, 1));
        for (std::uint64_t pos = from; pos < to && counted < lines;) {
            CheckCancel();
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(pieceSize, to - pos));
            if (m_source.ReadAt(pos, piece, want) != want)
                throw ESpoolChanged(m_source.Path());
            for (std::size_t i = 0; i < want && counted < lines;) {
                const std::size_t j = i + FindLineStop(piece + i, want - i);
                if (j == want)
                    break;
                const std::uint64_t at = pos + j;
                if (piece[j] == '\0' && m_index.Sequences() != TSequenceSet::None) {
                    i = j + 1; // a byte of its line, inside a control sequence
                    continue;
                }
                if (piece[j] == '\0')
                    throw ESpoolChanged(m_source.Path()); // the index saw no NUL here
                if (!(piece[j] == '\n' && lastCR && *lastCR + 1 == at)) {
                    ++counted;
                    if (piece[j] == '\r')
                        lastCR = at;
                }
                lineStart = at + 1;
                i = j + 1;
            }
            pos += want;
        }
        // A CR that ended the last line counted may be followed by its LF.
        if (lastCR && *lastCR + 1 == lineStart && lineStart < to) {
            char next = '\0';
            if (m_source.ReadAt(lineStart, &next, 1) == 1 && next == '\n')
                ++lineStart;
        }
        return lineStart;
    }

    // The page's mark nearest before a row, or before a source offset.
    static const TLineMark& MarkBeforeRow(const TPageRecord& page, std::uint64_t row)
    {
        const auto after = std::upper_bound(page.marks.begin(), page.marks.end(), row,
                                            [](std::uint64_t r, const TLineMark& m) { return r < m.line; });
        return *(after - 1);
    }
    static const TLineMark& MarkBeforeOffset(const TPageRecord& page, std::uint64_t offset)
    {
        const auto after = std::upper_bound(page.marks.begin(), page.marks.end(), offset,
                                            [](std::uint64_t o, const TLineMark& m) { return o < m.offset; });
        return *(after - 1);
    }

    // The source offset of a text position; a column past its line's end
    // gives the line's end, a line past the text the text's end.
    std::uint64_t OffsetOf(const TTextPos& pos)
    {
        const std::optional<TPageRecord> found = m_index.PageHolding(TKey::Line, pos.line, m_cancel);
        if (!found) {
            CheckCancel();
            return TextEnd();
        }
        const TPageRecord& page = *found;
        const std::uint64_t row = pos.line - page.linesBefore;
        const TLineMark& mark = MarkBeforeRow(page, row);
        std::uint64_t counted = 0;
        const std::uint64_t lineStart = WalkLines(mark.offset, page.endOffset, row - mark.line, counted);
        if (counted < row - mark.line)
            throw ESpoolChanged(m_source.Path());
        // The column, unless the line ends before it; a form feed that
        // begins the page takes no column.
        const std::uint64_t hidden = row == 0 && page.startsWithFormFeed ? 1 : 0;
        std::uint64_t counted2 = 0;
        const std::uint64_t to = std::min(page.endOffset, lineStart + hidden + pos.col);
        const std::uint64_t next = WalkLines(lineStart, to, 1, counted2);
        return counted2 ? next - 1 : to;
    }

    TSearchHit HitAt(std::uint64_t offset)
    {
        const std::optional<TPageRecord> found = m_index.PageHolding(TKey::Offset, offset, m_cancel);
        if (!found) {
            CheckCancel();
            throw ESpoolChanged(m_source.Path());
        }
        const TPageRecord& page = *found;
        const TLineMark& mark = MarkBeforeOffset(page, offset);
        std::uint64_t counted = 0;
        const std::uint64_t lineStart = WalkLines(mark.offset, offset, kNoLimit, counted);
        TSearchHit hit;
        hit.page = page.number;
        hit.row = mark.line + counted;
        hit.col = offset - lineStart;
        // A form feed that begins the page takes no column, and no match starts at it.
        if (hit.row == 0 && page.startsWithFormFeed && hit.col > 0)
            --hit.col;
        hit.line = page.linesBefore + hit.row;
        hit.length = m_pattern.Length();
        return hit;
    }

    const TByteSource& m_source;
    const TPageIndexer& m_index;
    TPageRule m_rule;
    TBytePattern m_pattern;
    const std::atomic<bool>& m_cancel;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_bufferSize = 0;
};

} // namespace

std::optional<TSearchHit> FindInFile(const TByteSource& source, const TPageIndexer& index,
                                     const TSearchRequest& request, const std::atomic<bool>& cancel)
{
    return TFileSearch(source, index, request, cancel).Run(request);
}
