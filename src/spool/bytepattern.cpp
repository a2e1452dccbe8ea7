#include "bytepattern.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The bytes that fold to `folded`, at most two of them; false when there are more.
bool FormsOf(unsigned char folded, const TByteFold& fold, unsigned char forms[2])
{
    int found = 0;
    for (int b = 0; b < 256; ++b) {
        if (fold[static_cast<std::size_t>(b)] != folded)
            continue;
        if (found == 2)
            return false;
        forms[found++] = static_cast<unsigned char>(b);
    }
    if (found == 1)
        forms[1] = forms[0];
    return found > 0;
}

} // namespace

TBytePattern::TBytePattern(std::string_view bytes, const TByteFold* fold) : m_bytes(bytes), m_fold(fold)
{
    if (m_bytes.empty())
        return;
    if (m_fold) {
        for (char& c : m_bytes)
            c = static_cast<char>((*m_fold)[static_cast<unsigned char>(c)]);
    }
    const auto first = static_cast<unsigned char>(m_bytes.front());
    const auto last = static_cast<unsigned char>(m_bytes.back());
    if (m_fold) {
        m_fewForms = FormsOf(first, *m_fold, m_first) && FormsOf(last, *m_fold, m_last);
    } else {
        m_first[0] = m_first[1] = first;
        m_last[0] = m_last[1] = last;
    }
}

bool TBytePattern::MatchesAt(const char* bytes) const
{
    if (!m_fold)
        return std::memcmp(bytes, m_bytes.data(), m_bytes.size()) == 0;
    const TByteFold& fold = *m_fold;
    for (std::size_t k = 0; k < m_bytes.size(); ++k) {
        if (static_cast<char>(fold[static_cast<unsigned char>(bytes[k])]) != m_bytes[k])
            return false;
    }
    return true;
}

std::size_t TBytePattern::FindFirst(std::string_view bytes, std::size_t from) const
{
    const std::size_t n = m_bytes.size();
    if (n == 0 || bytes.size() < n || from > bytes.size() - n)
        return npos;
    const std::size_t lastStart = bytes.size() - n;
    const char* p = bytes.data();
    std::size_t i = from;
#if defined(__SSE2__)
    if (m_fewForms) {
        const __m128i f0 = _mm_set1_epi8(static_cast<char>(m_first[0]));
        const __m128i f1 = _mm_set1_epi8(static_cast<char>(m_first[1]));
        const __m128i l0 = _mm_set1_epi8(static_cast<char>(m_last[0]));
        const __m128i l1 = _mm_set1_epi8(static_cast<char>(m_last[1]));
        // 16 candidate starts at a time, while the last byte of the 16th
        // candidate still lies inside.
        for (; i + 15 <= lastStart; i += 16) {
            __m128i a, b;
            std::memcpy(&a, p + i, sizeof a);
            std::memcpy(&b, p + i + n - 1, sizeof b);
            const __m128i firstHit = _mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1));
            const __m128i lastHit = _mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1));
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(firstHit, lastHit)));
            while (mask) {
                const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
                if (MatchesAt(p + at))
                    return at;
                mask &= mask - 1;
            }
        }
    }
#endif
    for (; i <= lastStart; ++i) {
        if (MatchesAt(p + i))
            return i;
    }
    return npos;
}
