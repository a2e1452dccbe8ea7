#include "linescan.h"

#include "stopmasks.h"

namespace {

constexpr std::size_t kBlock = 64;
// Blocks split between two checks for room in the table of lines.
constexpr std::size_t kBlocksPerBatch = 64;

std::uint64_t NulMask(const char* p, std::size_t count)
{
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < count; ++i)
        m |= std::uint64_t{p[i] == '\0'} << i;
    return m;
}

// Writes the lines that end in one stretch of up to 64 bytes. Each set bit
// of `ends` is a byte that ends a line, a CR or an LF that does not follow a
// CR; bit i stands for byte base + i, and `cr` marks the CRs. The line before
// an end starts where the previous line ended, one byte later when that was
// a CR followed by an LF. Works on copies of the state so that the compiler
// keeps it in registers while it writes the lines.
struct TLineEnds {
    const char* text;
    std::size_t lineStart; // just after the last line end
    bool afterCR;          // that line end was a CR

    std::size_t NextStart() const
    {
        return lineStart + static_cast<std::size_t>(afterCR & (text[lineStart] == '\n'));
    }

    TLineSpan* Emit(std::uint64_t ends, std::uint64_t cr, std::size_t base, TLineSpan* out)
    {
        std::size_t after = lineStart;
        bool crEnded = afterCR;
        while (ends != 0) {
            const auto bit = static_cast<unsigned>(__builtin_ctzll(ends));
            ends &= ends - 1;
            const std::size_t pos = base + bit;
            const std::size_t start = after + static_cast<std::size_t>(crEnded & (text[after] == '\n'));
            const char last = pos > start ? text[pos - 1] : '\0';
            *out++ = TLineSpan::Make(start, pos - start, last);
            after = pos + 1;
            crEnded = ((cr >> bit) & 1) != 0;
        }
        lineStart = after;
        afterCR = crEnded;
        return out;
    }

    // Writes the lines of one stretch, up to the NUL that ends the text if
    // it holds one: that NUL ends its line even right after a CR, and adds
    // no line when it starts one. Returns whether the text has ended.
    bool EmitStretch(const TStopMasks& m, std::uint64_t crBefore, std::size_t base, std::size_t count,
                     TLineSpan*& out)
    {
        const std::uint64_t ends = m.cr | (m.stop & ~m.cr & ~crBefore);
        if (!m.anyNul) {
            out = Emit(ends, m.cr, base, out);
            return false;
        }
        const auto at = static_cast<unsigned>(__builtin_ctzll(NulMask(text + base, count)));
        out = Emit(ends & ((std::uint64_t{1} << at) - 1), m.cr, base, out);
        const std::size_t start = NextStart();
        const std::size_t pos = base + at;
        if (start < pos)
            *out++ = TLineSpan::Make(start, pos - start, text[pos - 1]);
        return true;
    }
};

} // namespace

std::size_t TLineSplitter::ScanBlocks(std::size_t from, std::size_t blocks, TLineSpan* out)
{
    TLineSpan* const first = out;
    TLineEnds lineEnds{m_text, m_lineStart, m_afterCR};
    bool carryCR = m_carryCR;
    bool ended = false;
    for (std::size_t b = 0; b < blocks && !ended; ++b) {
        const std::size_t base = from + b * kBlock;
        const TStopMasks m = BlockMasks(m_text + base);
        const std::uint64_t crBefore = (m.cr << 1) | std::uint64_t{carryCR};
        carryCR = (m.cr >> 63) != 0;
        ended = lineEnds.EmitStretch(m, crBefore, base, kBlock, out);
    }
    m_lineStart = lineEnds.lineStart;
    m_afterCR = lineEnds.afterCR;
    m_carryCR = carryCR;
    m_ended = ended;
    return static_cast<std::size_t>(out - first);
}

void TLineSplitter::Feed(std::size_t available)
{
    while (!m_ended && available >= m_scanned + kBlock) {
        const std::size_t blocks = std::min((available - m_scanned) / kBlock, kBlocksPerBatch);
        // A block of 64 bytes ends at most 64 lines.
        TLineSpan* out = m_lines.Spare(blocks * kBlock);
        m_lines.Commit(ScanBlocks(m_scanned, blocks, out));
        m_scanned += blocks * kBlock;
    }
}

void TLineSplitter::Finish(std::size_t size)
{
    Feed(size);
    if (m_ended)
        return;
    const std::size_t tail = size - m_scanned;
    TLineSpan* const first = m_lines.Spare(tail + 1);
    TLineSpan* out = first;
    TLineEnds lineEnds{m_text, m_lineStart, m_afterCR};
    const TStopMasks m = ByteMasks(m_text + m_scanned, tail);
    m_ended = lineEnds.EmitStretch(m, (m.cr << 1) | std::uint64_t{m_carryCR}, m_scanned, tail, out);
    if (!m_ended) {
        // The last line, when no line end follows it.
        const std::size_t start = lineEnds.lineStart + (lineEnds.afterCR && lineEnds.lineStart < size &&
                                                        m_text[lineEnds.lineStart] == '\n');
        if (start < size)
            *out++ = TLineSpan::Make(start, size - start, m_text[size - 1]);
        m_ended = true;
    }
    m_scanned = size;
    m_lines.Commit(static_cast<std::size_t>(out - first));
}
