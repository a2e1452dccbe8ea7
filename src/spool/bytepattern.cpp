#include "bytepattern.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The bytes that fold to `folded`, at most two of them; false when there are more.
bool FormsOf(unsigned char folded, const TByteFold& fold, unsigned char forms[2])
{
    // The table leads from a byte to its fold, so going back from a fold to its sources takes a
    // walk over all 256 entries. If only 0x41 and 0x61 fold to 0x61, `forms` becomes {0x41, 0x61}.
    int found = 0;
    for (int b = 0; b < 256; ++b) {
        if (fold[static_cast<std::size_t>(b)] != folded)
            continue;
        if (found == 2)
            return false;
        forms[found++] = static_cast<unsigned char>(b);
    }
    // A lone form fills both slots, so the vector loops can compare against two values without
    // asking how many there are.
    if (found == 1)
        forms[1] = forms[0];
    return found > 0;
}

std::string Folded(std::string_view bytes, const TByteFold* fold)
{
    std::string folded(bytes);
    if (fold) {
        for (char& c : folded)
            c = static_cast<char>((*fold)[static_cast<unsigned char>(c)]);
    }
    return folded;
}

} // namespace

// m_twoWay is declared after m_bytes and so is built from the folded bytes; declared before it, it
// would be handed a string not yet constructed.
TBytePattern::TBytePattern(std::string_view bytes, const TByteFold* fold)
    : m_bytes(Folded(bytes, fold)), m_fold(fold), m_twoWay(m_bytes, fold)
{
    if (m_bytes.empty())
        return;
    const auto first = static_cast<unsigned char>(m_bytes.front());
    const auto last = static_cast<unsigned char>(m_bytes.back());
    if (m_fold) {
        // When the first byte has too many forms, m_last stays unset. That is harmless because
        // m_fewForms is then false, and the arrays are read only when it is true.
        m_fewForms = FormsOf(first, *m_fold, m_first) && FormsOf(last, *m_fold, m_last);
    } else {
        m_first[0] = m_first[1] = first;
        m_last[0] = m_last[1] = last;
    }
}

std::size_t TBytePattern::MatchedPrefix(const char* bytes) const
{
    const std::size_t n = m_bytes.size();
    const char* pattern = m_bytes.data();
    std::size_t k = 0;
    if (!m_fold) {
        // Eight bytes at a time; a difference is placed at its word.
        for (; k + 8 <= n; k += 8) {
            std::uint64_t a, b;
            std::memcpy(&a, bytes + k, sizeof a);
            std::memcpy(&b, pattern + k, sizeof b);
            // Callers need the exact length only for a match, so a differing word returns its
            // start. With a 12-byte pattern, a difference at byte 5 returns 0, while one at byte
            // 10, in the tail loop, returns 10.
            if (a != b)
                return k;
        }
        while (k < n && bytes[k] == pattern[k])
            ++k;
        return k;
    }
    const TByteFold& fold = *m_fold;
    // Only the text byte is folded here, since the pattern was folded at construction.
    while (k < n && static_cast<char>(fold[static_cast<unsigned char>(bytes[k])]) == pattern[k])
        ++k;
    return k;
}

namespace {

#if defined(__SSE2__)
// The candidate starts among 16 in a row: a bit for each start whose first
// byte is one of the pattern's first byte forms and whose byte n - 1 further
// is one of its last byte forms.
class TCandidateLanes {
public:
    TCandidateLanes(const unsigned char first[2], const unsigned char last[2], std::size_t n)
        : m_f0(_mm_set1_epi8(static_cast<char>(first[0]))), m_f1(_mm_set1_epi8(static_cast<char>(first[1]))),
          m_l0(_mm_set1_epi8(static_cast<char>(last[0]))), m_l1(_mm_set1_epi8(static_cast<char>(last[1]))),
          m_lastAt(n - 1)
    {
    }

    // Bit k for the start at + k; the 16 bytes from at + n - 1 must lie inside.
    unsigned Mask(const char* at) const
    {
        __m128i a, b;
        std::memcpy(&a, at, sizeof a);
        std::memcpy(&b, at + m_lastAt, sizeof b);
        const __m128i firstHit = _mm_or_si128(_mm_cmpeq_epi8(a, m_f0), _mm_cmpeq_epi8(a, m_f1));
        const __m128i lastHit = _mm_or_si128(_mm_cmpeq_epi8(b, m_l0), _mm_cmpeq_epi8(b, m_l1));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(firstHit, lastHit)));
    }

private:
    __m128i m_f0, m_f1, m_l0, m_l1;
    std::size_t m_lastAt;
};
#endif

} // namespace

TBytePattern::TCandidate TBytePattern::Compare(const char* at, std::size_t scanned, std::size_t& cost) const
{
    const std::size_t same = MatchedPrefix(at);
    if (same == m_bytes.size())
        return TCandidate::Match;
    // Each candidate counts at least one byte.
    cost += same + 1;
    return cost <= Budget(scanned) ? TCandidate::Mismatch : TCandidate::TooCostly;
}

std::size_t TBytePattern::FindFirst(std::string_view bytes, std::size_t from) const
{
    const std::size_t n = m_bytes.size();
    if (n == 0 || bytes.size() < n || from > bytes.size() - n)
        return npos;
    const std::size_t lastStart = bytes.size() - n;
    const char* p = bytes.data();
    std::size_t cost = 0;
    // The answer once it is known: a match, or the two-way search's answer
    // once comparing has cost too much.
    std::size_t answer = npos;
    const auto settled = [&](std::size_t at) {
        switch (Compare(p + at, at - from, cost)) {
        case TCandidate::Match: answer = at; return true;
        case TCandidate::Mismatch: return false;
        case TCandidate::TooCostly: break;
        }
        answer = m_twoWay.FindFirst(bytes, at);
        return true;
    };
    std::size_t i = from;
#if defined(__SSE2__)
    if (m_fewForms) {
        const TCandidateLanes lanes(m_first, m_last, n);
        // 16 candidate starts at a time, while the last byte of the 16th
        // candidate still lies inside.
        for (; i + 15 <= lastStart; i += 16) {
            for (unsigned mask = lanes.Mask(p + i); mask; mask &= mask - 1) {
                if (settled(i + static_cast<std::size_t>(__builtin_ctz(mask))))
                    return answer;
            }
        }
    }
#endif
    for (; i <= lastStart; ++i) {
        if (settled(i))
            return answer;
    }
    return npos;
}

std::size_t TBytePattern::FindLast(std::string_view bytes) const
{
    const std::size_t n = m_bytes.size();
    if (n == 0 || bytes.size() < n)
        return npos;
    const std::size_t lastStart = bytes.size() - n;
    const char* p = bytes.data();
    std::size_t cost = 0;
    std::size_t answer = npos;
    const auto settled = [&](std::size_t at) {
        switch (Compare(p + at, lastStart - at, cost)) {
        case TCandidate::Match: answer = at; return true;
        case TCandidate::Mismatch: return false;
        case TCandidate::TooCostly: break;
        }
        // Every candidate after `at` was looked at: the last match starts at `at` or before.
        answer = m_twoWay.FindLast(bytes.substr(0, at + n));
        return true;
    };
    // Candidate starts still to look at: [0, end).
    std::size_t end = lastStart + 1;
#if defined(__SSE2__)
    if (m_fewForms) {
        const TCandidateLanes lanes(m_first, m_last, n);
        // 16 candidate starts at a time, from the last one down.
        for (; end >= 16; end -= 16) {
            const std::size_t base = end - 16;
            for (unsigned mask = lanes.Mask(p + base); mask;) {
                const int bit = 31 - __builtin_clz(mask);
                if (settled(base + static_cast<std::size_t>(bit)))
                    return answer;
                mask &= ~(1u << bit);
            }
        }
    }
#endif
    while (end-- > 0) {
        if (settled(end))
            return answer;
    }
    return npos;
}
