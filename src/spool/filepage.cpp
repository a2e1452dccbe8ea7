#include "filepage.h"

#include "bytesource.h"
#include "pagescanner.h"

#include <algorithm>

namespace {

// Bytes read into one block of rows. A mark lies less than a quarter of
// this before any line start, so the block of a mark holds the start of
// every row up to the next mark.
constexpr std::size_t kBlockBytes = 256 * 1024;
constexpr std::size_t kBlocksKept = 4;
// Columns read at once from a row that runs past its block.
constexpr std::uint64_t kLongRowSlice = 64 * 1024;

} // namespace

TFilePage::TFilePage(const TByteSource& source, const TPageRecord& page, TPageRule rule, bool nulsInText)
    : TSpoolPage(page), m_source(&source), m_rule(rule), m_nulsInText(nulsInText)
{
}

TFilePage::TBlock& TFilePage::BlockFor(std::uint64_t row)
{
    for (TBlock& b : m_blocks) {
        if (row >= b.firstLine && row < b.firstLine + b.starts.size()) {
            b.stamp = ++m_clock;
            return b;
        }
    }
    // The last mark at or before the row.
    auto after = std::upper_bound(Record().marks.begin(), Record().marks.end(), row,
                                  [](std::uint64_t r, const TLineMark& m) { return r < m.line; });
    const TLineMark& mark = *(after - 1);
    TBlock* block = nullptr;
    if (m_blocks.size() < kBlocksKept) {
        block = &m_blocks.emplace_back();
    } else {
        block = &*std::min_element(m_blocks.begin(), m_blocks.end(),
                                   [](const TBlock& a, const TBlock& b) { return a.stamp < b.stamp; });
    }
    Load(*block, mark);
    block->stamp = ++m_clock;
    if (row >= block->firstLine + block->starts.size())
        throw ESpoolChanged(m_source->Path());
    return *block;
}

void TFilePage::Load(TBlock& block, const TLineMark& mark)
{
    const TByteSource& source = *m_source;
    source.CheckUnchanged();
    block.firstLine = mark.line;
    block.offset = mark.offset;
    block.starts.clear();
    block.lengths.clear();
    block.open = false;
    block.openLength = kUnknown;
    const std::uint64_t pageLeft = Record().endOffset - mark.offset;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(pageLeft, kBlockBytes));
    block.bytes.resize(want);
    if (source.ReadAt(mark.offset, block.bytes.data(), want) != want)
        throw ESpoolChanged(m_source->Path());
    const bool wholeRest = want == pageLeft;

    // Split the block by the line rules; a line that runs past the block's
    // end stays open.
    const char* p = block.bytes.data();
    std::size_t i = 0;
    const std::uint64_t linesLeft = Record().lineCount - mark.line;
    while (i < want && block.starts.size() < linesLeft) {
        const std::size_t j = i + FindLineStop(p + i, want - i, m_nulsInText);
        if (j < want && p[j] == '\0')
            throw ESpoolChanged(m_source->Path()); // the index saw no NUL here
        if (j == want && !wholeRest) {
            block.starts.push_back(static_cast<std::uint32_t>(i));
            block.lengths.push_back(static_cast<std::uint32_t>(j - i));
            block.open = true;
            break;
        }
        block.starts.push_back(static_cast<std::uint32_t>(i));
        block.lengths.push_back(static_cast<std::uint32_t>(j - i));
        std::size_t next = j + 1;
        if (j < want && p[j] == '\r' && next < want && p[next] == '\n')
            ++next;
        i = next;
    }
    // A block that reaches the page's end must hold exactly its lines, the
    // last one ending as the index says.
    if (wholeRest) {
        const bool allLines = block.starts.size() == linesLeft && i >= want;
        bool endsRight = true;
        if (allLines && !block.lengths.empty()) {
            const std::uint32_t len = block.lengths.back();
            const char last = len > 0 ? p[block.starts.back() + len - 1] : '\0';
            endsRight = m_rule.Ends(len, last) == Record().endsWithFormFeed;
        }
        if (!allLines || !endsRight)
            throw ESpoolChanged(m_source->Path());
    }
    // Nor may the page begin otherwise than indexed.
    if (mark.line == 0 && !block.lengths.empty() &&
        m_rule.HidesFirst(block.lengths.front(), p[0]) != Record().startsWithFormFeed)
        throw ESpoolChanged(m_source->Path());
}

std::string_view TFilePage::Row(std::uint64_t row, std::uint64_t firstCol, std::uint64_t count)
{
    if (row >= RowCount() || count == 0)
        return {};
    TBlock& block = BlockFor(row);
    const std::size_t k = static_cast<std::size_t>(row - block.firstLine);
    if (block.open && k + 1 == block.starts.size())
        return LongRow(block, row, firstCol, count);
    std::uint64_t skip = 0;
    std::uint64_t len = 0;
    ShownPart(row, block.lengths[k], skip, len);
    if (firstCol >= len)
        return {};
    return std::string_view(block.bytes.data() + block.starts[k] + skip + firstCol,
                            static_cast<std::size_t>(std::min(len - firstCol, count)));
}

std::uint64_t TFilePage::OpenLineLength(TBlock& block)
{
    if (block.openLength != kUnknown)
        return block.openLength;
    // The line runs past its block: its end is looked for once, piece by
    // piece, up to the page's end.
    const TByteSource& source = *m_source;
    const std::uint64_t start = block.offset + block.starts.back();
    std::uint64_t pos = block.offset + block.bytes.size();
    m_scratch.resize(kLongRowSlice);
    for (;;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(Record().endOffset - pos, m_scratch.size()));
        if (want == 0)
            break;
        if (source.ReadAt(pos, m_scratch.data(), want) != want)
            throw ESpoolChanged(m_source->Path());
        const std::size_t stop = FindLineStop(m_scratch.data(), want, m_nulsInText);
        if (stop < want) {
            if (m_scratch[stop] == '\0')
                throw ESpoolChanged(m_source->Path());
            pos += stop;
            break;
        }
        pos += want;
    }
    block.openLength = pos - start;
    return block.openLength;
}

std::string_view TFilePage::LongRow(TBlock& block, std::uint64_t row, std::uint64_t firstCol, std::uint64_t count)
{
    std::uint64_t skip = 0;
    std::uint64_t len = 0;
    ShownPart(row, OpenLineLength(block), skip, len);
    if (firstCol >= len)
        return {};
    const std::uint64_t want = std::min({count, kLongRowSlice, len - firstCol});
    m_scratch.resize(static_cast<std::size_t>(want));
    const TByteSource& source = *m_source;
    source.CheckUnchanged();
    const std::uint64_t from = block.offset + block.starts.back() + skip + firstCol;
    if (source.ReadAt(from, m_scratch.data(), m_scratch.size()) != m_scratch.size() ||
        FindLineStop(m_scratch.data(), m_scratch.size(), m_nulsInText) != m_scratch.size())
        throw ESpoolChanged(m_source->Path());
    return m_scratch;
}
