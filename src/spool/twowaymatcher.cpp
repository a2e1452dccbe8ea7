#include "twowaymatcher.h"

#include <algorithm>

namespace {

using TFactorization = TTwoWayMatcher::TFactorization;

// Unsigned arithmetic wraps on purpose below: a "position" of -1 stands for
// "before the first byte", as in the published algorithm.
constexpr std::size_t kBeforeStart = static_cast<std::size_t>(-1);

// The start of the maximal suffix of the pattern (minus one) for one order
// of the bytes, and that suffix's period.
template <class TAt>
std::size_t MaximalSuffix(TAt at, std::size_t n, bool reverseOrder, std::size_t& period)
{
    std::size_t maxSuffix = kBeforeStart;
    std::size_t j = 0, k = 1, p = 1;
    while (j + k < n) {
        const unsigned char a = at(j + k);
        const unsigned char b = at(maxSuffix + k);
        if (reverseOrder ? b < a : a < b) {
            // The suffix at j + k is smaller: the period is the whole prefix.
            j += k;
            k = 1;
            p = j - maxSuffix;
        } else if (a == b) {
            // Advance through the repetition of the current period.
            if (k != p) {
                ++k;
            } else {
                j += p;
                k = 1;
            }
        } else {
            // The suffix at j is greater: it becomes the maximal one.
            maxSuffix = j++;
            k = p = 1;
        }
    }
    period = p;
    return maxSuffix;
}

// The critical factorization: the later of the two maximal suffixes.
template <class TAt>
TFactorization Factorize(TAt at, std::size_t n)
{
    TFactorization f;
    if (n == 0)
        return f;
    std::size_t period = 1, periodReverse = 1;
    const std::size_t maxSuffix = MaximalSuffix(at, n, false, period);
    const std::size_t maxSuffixReverse = MaximalSuffix(at, n, true, periodReverse);
    if (maxSuffixReverse + 1 < maxSuffix + 1) {
        f.suffix = maxSuffix + 1;
        f.period = period;
    } else {
        f.suffix = maxSuffixReverse + 1;
        f.period = periodReverse;
    }
    // Whether the left part repeats one period further: then the whole
    // pattern has that period, and what was matched of it can be remembered.
    f.periodic = f.suffix + f.period <= n;
    for (std::size_t k = 0; f.periodic && k < f.suffix; ++k)
        f.periodic = at(k) == at(k + f.period);
    return f;
}

// The first match at `j` or after it, of the pattern `pat` (n bytes) in the
// text `text` (size bytes), both read through accessors.
template <class TPat, class TText>
std::size_t TwoWay(TPat pat, std::size_t n, const TFactorization& f, TText text, std::size_t size, std::size_t j)
{
    if (n == 0 || size < n)
        return TTwoWayMatcher::npos;
    const std::size_t suffix = f.suffix;
    const std::size_t last = size - n;
    if (f.periodic) {
        // How much of the pattern's start is known to match at j.
        std::size_t memory = 0;
        while (j <= last) {
            std::size_t i = std::max(suffix, memory);
            while (i < n && pat(i) == text(i + j))
                ++i;
            if (i < n) {
                j += i - suffix + 1;
                memory = 0;
                continue;
            }
            i = suffix - 1;
            while (memory < i + 1 && pat(i) == text(i + j))
                --i;
            if (i + 1 < memory + 1)
                return j;
            j += f.period;
            memory = n - f.period;
        }
    } else {
        const std::size_t shift = std::max(suffix, n - suffix) + 1;
        while (j <= last) {
            std::size_t i = suffix;
            while (i < n && pat(i) == text(i + j))
                ++i;
            if (i < n) {
                j += i - suffix + 1;
                continue;
            }
            i = suffix - 1;
            while (i != kBeforeStart && pat(i) == text(i + j))
                --i;
            if (i == kBeforeStart)
                return j;
            j += shift;
        }
    }
    return TTwoWayMatcher::npos;
}

// Runs the search with the text read as it is or through the fold table.
template <class TPat, class TByte>
std::size_t TwoWayOver(TPat pat, std::size_t n, const TFactorization& f, const TByteFold* fold, TByte byte,
                       std::size_t size, std::size_t j)
{
    if (!fold)
        return TwoWay(pat, n, f, byte, size, j);
    const TByteFold& table = *fold;
    return TwoWay(pat, n, f, [&table, &byte](std::size_t i) { return table[byte(i)]; }, size, j);
}

} // namespace

TTwoWayMatcher::TTwoWayMatcher(std::string_view pattern, const TByteFold* fold) : m_pattern(pattern), m_fold(fold)
{
    const auto* p = reinterpret_cast<const unsigned char*>(m_pattern.data());
    const std::size_t n = m_pattern.size();
    m_forward = Factorize([p](std::size_t i) { return p[i]; }, n);
    m_backward = Factorize([p, n](std::size_t i) { return p[n - 1 - i]; }, n);
}

std::size_t TTwoWayMatcher::FindFirst(std::string_view text, std::size_t from) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(m_pattern.data());
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    return TwoWayOver([p](std::size_t i) { return p[i]; }, m_pattern.size(), m_forward, m_fold,
                      [t](std::size_t i) { return t[i]; }, text.size(), from);
}

std::size_t TTwoWayMatcher::FindLast(std::string_view text) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(m_pattern.data());
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = m_pattern.size();
    const std::size_t size = text.size();
    const std::size_t found =
        TwoWayOver([p, n](std::size_t i) { return p[n - 1 - i]; }, n, m_backward, m_fold,
                   [t, size](std::size_t i) { return t[size - 1 - i]; }, size, 0);
    return found == npos ? npos : size - found - n;
}
