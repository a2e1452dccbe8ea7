#include "linescan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t kBlock = 64;
// Blocks split between two checks for room in the table of lines.
constexpr std::size_t kBlocksPerBatch = 64;

// Bit i of each mask stands for byte i of the 64 bytes at p.
struct TStopMasks {
    std::uint64_t cr;
    std::uint64_t stop; // CR, LF or NUL
    bool anyNul;
};

#if defined(__SSE2__)
inline TStopMasks BlockMasks(const char* p)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    TStopMasks m{0, 0, false};
    __m128i nul = zero;
    for (int k = 0; k < 4; ++k) {
        __m128i v;
        std::memcpy(&v, p + 16 * k, sizeof v);
        const __m128i isCr = _mm_cmpeq_epi8(v, cr);
        const __m128i isNul = _mm_cmpeq_epi8(v, zero);
        const __m128i isStop = _mm_or_si128(_mm_or_si128(isCr, _mm_cmpeq_epi8(v, lf)), isNul);
        nul = _mm_or_si128(nul, isNul);
        m.cr |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(isCr))} << (16 * k);
        m.stop |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(isStop))} << (16 * k);
    }
    m.anyNul = _mm_movemask_epi8(nul) != 0;
    return m;
}
#else
inline TStopMasks BlockMasks(const char* p)
{
    TStopMasks m{0, 0, false};
    for (std::size_t i = 0; i < kBlock; ++i) {
        const char c = p[i];
        m.cr |= std::uint64_t{c == '\r'} << i;
        m.stop |= std::uint64_t{c == '\r' || c == '\n' || c == '\0'} << i;
        m.anyNul = m.anyNul || c == '\0';
    }
    return m;
}
#endif

inline std::uint64_t NulMask(const char* p, std::size_t count)
{
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < count; ++i)
        m |= std::uint64_t{p[i] == '\0'} << i;
    return m;
}

} // namespace

// Each set bit of `ends` is a byte that ends a line: a CR, an LF that does
// not follow a CR, or the NUL that ends the text. The line before it starts
// where the previous one ended, one byte later when that was a CR followed
// by an LF. Bit i stands for byte base + i; `cr` marks the CRs.
inline void TLineSplitter::EmitLines(std::uint64_t ends, std::uint64_t cr, std::size_t base, TLineSpan*& out)
{
    while (ends != 0) {
        const auto bit = static_cast<unsigned>(__builtin_ctzll(ends));
        const std::size_t pos = base + bit;
        ends &= ends - 1;
        const std::size_t start = m_lineStart + (m_afterCR && m_text[m_lineStart] == '\n' ? 1 : 0);
        if (m_text[pos] == '\0') {
            if (start < pos)
                *out++ = TLineSpan::Make(start, pos - start, m_text[pos - 1]);
            m_ended = true;
            return;
        }
        *out++ = TLineSpan::Make(start, pos - start, pos > start ? m_text[pos - 1] : '\0');
        m_lineStart = pos + 1;
        m_afterCR = ((cr >> bit) & 1) != 0;
    }
}

std::size_t TLineSplitter::ScanBlocks(std::size_t from, std::size_t blocks, TLineSpan* out)
{
    TLineSpan* const first = out;
    for (std::size_t b = 0; b < blocks && !m_ended; ++b) {
        const std::size_t base = from + b * kBlock;
        const TStopMasks m = BlockMasks(m_text + base);
        const std::uint64_t crBefore = (m.cr << 1) | std::uint64_t{m_carryCR};
        m_carryCR = (m.cr >> 63) != 0;
        std::uint64_t ends = m.cr | (m.stop & ~m.cr & ~crBefore);
        if (m.anyNul) {
            // A NUL ends the text; it ends a line even right after a CR.
            const std::uint64_t nul = NulMask(m_text + base, kBlock);
            ends |= nul;
            const std::uint64_t firstNul = nul & (~nul + 1);
            ends &= (firstNul << 1) - 1;
        }
        EmitLines(ends, m.cr, base, out);
    }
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
    if (tail > 0) {
        std::uint64_t cr = 0;
        std::uint64_t ends = 0;
        for (std::size_t i = 0; i < tail; ++i) {
            const char c = m_text[m_scanned + i];
            const bool crBefore = i == 0 ? m_carryCR : m_text[m_scanned + i - 1] == '\r';
            cr |= std::uint64_t{c == '\r'} << i;
            if (c == '\r' || c == '\0' || (c == '\n' && !crBefore))
                ends |= std::uint64_t{1} << i;
            if (c == '\0')
                break;
        }
        EmitLines(ends, cr, m_scanned, out);
        m_scanned = size;
    }
    if (!m_ended) {
        const std::size_t start =
            m_lineStart + (m_afterCR && m_lineStart < size && m_text[m_lineStart] == '\n' ? 1 : 0);
        if (start < size)
            *out++ = TLineSpan::Make(start, size - start, m_text[size - 1]);
        m_ended = true;
    }
    m_lines.Commit(static_cast<std::size_t>(out - first));
}
