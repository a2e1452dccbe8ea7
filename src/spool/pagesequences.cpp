/*
 * Maps the control sequences of one page onto grid cells, so that a cell can be asked for the name
 * of the sequence its byte belongs to. Find reads the page, splits it into rows, lets the
 * tokenizer report spans of bytes and cuts each span into runs, one for each row where it has
 * shown bytes; At then finds a cell's run by binary search.
 */
#include "pagesequences.h"

#include "bytesource.h"
#include "errors.h"
#include "pagerecord.h"

#include <algorithm>

namespace {

class TSpanSink : public TSequenceTokenizer::TSink {
public:
    struct TSpan {
        std::uint64_t start, end;
        std::string name;
    };
    std::vector<TSpan> spans;
    void Ended(const TSequenceTokenizer& tokenizer, std::uint64_t start, std::uint64_t end) override
    {
        spans.push_back({start, end, tokenizer.Name()});
    }
};

} // namespace

std::shared_ptr<const TPageSequences> TPageSequences::Find(const TByteSource& source, const TPageRecord& page,
                                                          TSequenceTokenizer start, std::size_t limit)
{
    auto found = std::make_shared<TPageSequences>();
    found->m_set = start.Set();
    if (start.Set() == TSequenceSet::None || page.endOffset <= page.offset)
        return found;
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(page.endOffset - page.offset, limit));
    std::string bytes(size, '\0');
    if (source.ReadAt(page.offset, bytes.data(), size) != size)
        throw ESpoolChanged(source.Path());

    // Where each row starts and where its shown bytes end, relative to the page.
    std::vector<std::uint64_t> starts{0};
    std::vector<std::uint64_t> ends;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        ends.push_back(i);
        if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            ++i;
        starts.push_back(i + 1);
    }
    ends.push_back(size);
    // The form feed that ends the page is no cell.
    if (page.endsWithFormFeed && page.lineCount >= 1 && page.lineCount <= ends.size()) {
        // A read cut by the limit may hold fewer rows than the page has lines; the test above
        // keeps this index in range.
        const std::size_t last = static_cast<std::size_t>(page.lineCount - 1);
        if (ends[last] > starts[last] && bytes[static_cast<std::size_t>(ends[last] - 1)] == '\f')
            --ends[last];
    }

    TSpanSink sink;
    start.Feed(bytes.data(), size, page.offset, sink);
    if (start.InSequence()) // runs on past what was read
        sink.spans.push_back({start.Start(), page.offset + size, start.Name()});

    for (const TSpanSink::TSpan& span : sink.spans) {
        // A sequence begun on the page before starts below page.offset and is cut to the page's
        // first byte.
        const std::uint64_t from = std::max(span.start, page.offset) - page.offset;
        const std::uint64_t to = std::min<std::uint64_t>(span.end - page.offset, size);
        if (from >= to)
            continue;
        const std::size_t sequence = found->m_names.size();
        found->m_names.push_back(span.name);
        // The last row that starts at or before the span; starts begins with 0, so there is one.
        auto row = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), from) - starts.begin() - 1);
        for (; row < starts.size() && starts[row] < to; ++row) {
            // A span [5, 12) with an LF at 8 gives cells [5, 8) of row 0 and, as row 1 starts at
            // 9, cells [0, 3) of row 1.
            const std::uint64_t first = std::max(from, starts[row]);
            const std::uint64_t end = std::min(to, ends[row]);
            if (first < end)
                found->m_runs.push_back({row, first - starts[row], end - starts[row], sequence});
        }
    }
    return found;
}

const std::string* TPageSequences::At(std::uint64_t row, std::uint64_t col) const
{
    // The first run that does not end at or before the cell.
    const auto run = std::lower_bound(m_runs.begin(), m_runs.end(), std::pair{row, col},
                                      [](const TRun& r, const std::pair<std::uint64_t, std::uint64_t>& cell) {
                                          return r.row < cell.first || (r.row == cell.first && r.end <= cell.second);
                                      });
    // The run found may lie in a later row or start right of the cell, as when the cell lies
    // between two sequences.
    if (run == m_runs.end() || run->row != row || run->first > col)
        return nullptr;
    return &m_names[run->sequence];
}
