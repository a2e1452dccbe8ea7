#include "byteinventory.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr unsigned char kFormFeed = 0x0C;

bool EndsLine(unsigned char byte) { return byte == '\r' || byte == '\n'; }

// Before a counter of the pair tables could reach 2^32, they are folded.
constexpr std::uint64_t kFoldEvery = std::uint64_t{1} << 31;

using TPlaced = std::array<bool, 256>;

// What a piece holds that needs a closer look: a byte not placed yet, a form
// feed that may lie inside its line (not followed by CR or LF in the piece).
struct TSurvey {
    bool unplaced = false;
    bool innerFormFeed = false;
};

TSurvey SurveyPlain(const unsigned char* bytes, std::size_t count, const TPlaced& placed)
{
    TSurvey survey;
    for (std::size_t i = 0; i < count; ++i) {
        survey.unplaced |= !placed[bytes[i]];
        survey.innerFormFeed |= bytes[i] == kFormFeed && (i + 1 == count || !EndsLine(bytes[i + 1]));
    }
    return survey;
}

#if defined(__x86_64__)
// The same, 32 bytes at a time. A byte's low nibble picks a row of 16 bits,
// one per high nibble, from two 16-entry tables; its high nibble picks the bit.
__attribute__((target("avx2"))) TSurvey SurveyAvx2(const unsigned char* bytes, std::size_t count,
                                                   const TPlaced& placed)
{
    alignas(32) unsigned char lowHalf[32] = {};  // high nibbles 0-7, by low nibble
    alignas(32) unsigned char highHalf[32] = {}; // high nibbles 8-15
    for (int b = 0; b < 256; ++b) {
        if (!placed[static_cast<std::size_t>(b)])
            continue;
        unsigned char* rows = b < 0x80 ? lowHalf : highHalf;
        rows[b & 15] |= static_cast<unsigned char>(1 << ((b >> 4) & 7));
        rows[(b & 15) + 16] = rows[b & 15];
    }
    alignas(32) static constexpr unsigned char kBit[32] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128,
                                                           1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const __m256i lowRows = _mm256_load_si256(reinterpret_cast<const __m256i*>(lowHalf));
    const __m256i highRows = _mm256_load_si256(reinterpret_cast<const __m256i*>(highHalf));
    const __m256i bits = _mm256_load_si256(reinterpret_cast<const __m256i*>(kBit));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i seven = _mm256_set1_epi8(7);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i formFeed = _mm256_set1_epi8(static_cast<char>(kFormFeed));
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    __m256i missing = zero;
    __m256i inner = zero;
    std::size_t i = 0;
    // Each block looks one byte past itself, so the last byte is left to the plain loop.
    for (; i + 33 <= count; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 1));
        const __m256i low = _mm256_and_si256(x, nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
        const __m256i row = _mm256_blendv_epi8(_mm256_shuffle_epi8(lowRows, low), _mm256_shuffle_epi8(highRows, low),
                                               _mm256_cmpgt_epi8(high, seven));
        const __m256i bit = _mm256_shuffle_epi8(bits, high);
        missing = _mm256_or_si256(missing, _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), zero));
        const __m256i lineEnd = _mm256_or_si256(_mm256_cmpeq_epi8(next, cr), _mm256_cmpeq_epi8(next, lf));
        inner = _mm256_or_si256(inner, _mm256_andnot_si256(lineEnd, _mm256_cmpeq_epi8(x, formFeed)));
    }
    TSurvey survey = SurveyPlain(bytes + i, count - i, placed);
    survey.unplaced |= !_mm256_testz_si256(missing, missing);
    survey.innerFormFeed |= !_mm256_testz_si256(inner, inner);
    return survey;
}
#endif

TSurvey Survey(const unsigned char* bytes, std::size_t count, const TPlaced& placed)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return SurveyAvx2(bytes, count, placed);
#endif
    return SurveyPlain(bytes, count, placed);
}

} // namespace

struct TInventoryCounter::TPairTables {
    // A pair's first byte is its counter's low 8 bits, the second its high 8.
    alignas(64) std::uint32_t even[65536];
    alignas(64) std::uint32_t odd[65536];
    std::uint32_t single[256];
};

TInventoryCounter::TInventoryCounter() : m_pairs(std::make_unique<TPairTables>())
{
    std::memset(m_pairs.get(), 0, sizeof(TPairTables));
    m_placed['\r'] = true;
    m_placed['\n'] = true;
    m_placed[kFormFeed] = true; // looked for apart: only a form feed inside a line counts
}

TInventoryCounter::~TInventoryCounter() = default;

std::uint64_t TInventoryCounter::PageAt(const TPiece& piece, std::uint64_t offset)
{
    // A page that ends at or before the byte lies before it.
    const auto& ends = *piece.pageEnds;
    return piece.firstPage + static_cast<std::uint64_t>(std::upper_bound(ends.begin(), ends.end(), offset) - ends.begin());
}

void TInventoryCounter::Add(const TPiece& piece)
{
    m_finalFormFeeds += piece.finalFormFeeds;
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.bytes);
    if (m_formFeedAtEdge) {
        // The form feed ended its line unless a byte of the same line follows.
        if (piece.count && !EndsLine(bytes[0]) && !m_firstPage[kFormFeed])
            m_firstPage[kFormFeed] = m_formFeedAtEdge;
        if (piece.count)
            m_formFeedAtEdge = 0;
    }
    if (!piece.count)
        return;
    const TSurvey survey = Survey(bytes, piece.count, m_placed);
    if (survey.unplaced)
        NoteFirstPages(piece);
    if (survey.innerFormFeed && !m_firstPage[kFormFeed])
        FindFirstFormFeed(piece);

    TPairTables& pairs = *m_pairs;
    std::size_t i = 0;
    for (; i + 8 <= piece.count; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes + i, sizeof w);
        ++pairs.even[w & 0xFFFF];
        ++pairs.odd[(w >> 16) & 0xFFFF];
        ++pairs.even[(w >> 32) & 0xFFFF];
        ++pairs.odd[w >> 48];
    }
    for (; i < piece.count; ++i)
        ++pairs.single[bytes[i]];
    m_sinceFold += piece.count;
    if (m_sinceFold >= kFoldEvery)
        Fold();
}

void TInventoryCounter::NoteFirstPages(const TPiece& piece)
{
    // Rare: only the first pieces, and those that hold a byte never seen before.
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.bytes);
    for (std::size_t i = 0; i < piece.count; ++i) {
        const unsigned char b = bytes[i];
        if (m_placed[b])
            continue;
        m_placed[b] = true;
        m_firstPage[b] = PageAt(piece, piece.offset + i);
    }
}

void TInventoryCounter::FindFirstFormFeed(const TPiece& piece)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.bytes);
    const unsigned char* end = bytes + piece.count;
    for (const unsigned char* at = bytes;
         (at = static_cast<const unsigned char*>(std::memchr(at, kFormFeed, static_cast<std::size_t>(end - at))));
         ++at) {
        const std::uint64_t page = PageAt(piece, piece.offset + static_cast<std::uint64_t>(at - bytes));
        if (at + 1 == end) {
            m_formFeedAtEdge = page;
            return;
        }
        if (!EndsLine(at[1])) {
            m_firstPage[kFormFeed] = page;
            return;
        }
    }
}

void TInventoryCounter::End() { m_formFeedAtEdge = 0; }

void TInventoryCounter::Fold()
{
    TPairTables& pairs = *m_pairs;
    for (int p = 0; p < 65536; ++p) {
        const std::uint64_t n = std::uint64_t{pairs.even[p]} + pairs.odd[p];
        m_count[static_cast<std::size_t>(p & 0xFF)] += n;
        m_count[static_cast<std::size_t>(p >> 8)] += n;
    }
    for (int b = 0; b < 256; ++b)
        m_count[static_cast<std::size_t>(b)] += pairs.single[b];
    std::memset(m_pairs.get(), 0, sizeof(TPairTables));
    m_sinceFold = 0;
}

void TInventoryCounter::CopyTo(TByteInventory& inventory) const
{
    inventory.count = m_count;
    const TPairTables& pairs = *m_pairs;
    if (m_sinceFold) {
        // Row p of the tables adds to the count of its two bytes.
        for (int p = 0; p < 65536; ++p) {
            const std::uint64_t n = std::uint64_t{pairs.even[p]} + pairs.odd[p];
            if (!n)
                continue;
            inventory.count[static_cast<std::size_t>(p & 0xFF)] += n;
            inventory.count[static_cast<std::size_t>(p >> 8)] += n;
        }
        for (int b = 0; b < 256; ++b)
            inventory.count[static_cast<std::size_t>(b)] += pairs.single[b];
    }
    inventory.firstPage = m_firstPage;
    inventory.count['\r'] = 0;
    inventory.count['\n'] = 0;
    inventory.count[kFormFeed] -= std::min(m_finalFormFeeds, inventory.count[kFormFeed]);
}
