#pragma once

#include "bytefold.h"

#include <cstddef>
#include <string>
#include <string_view>

// The two-way string matching of Crochemore and Perrin, which the C
// library's memmem uses: time linear in the text whatever the pattern (a
// pattern such as "aaa…aba…aaa" over a line of "a" included), and no table.
// The pattern is split at a critical factorization; its right part is
// compared left to right, its left part right to left, and the shift after a
// mismatch never gives back what was already compared. The last match is
// found as the first one of the reversed pattern in the text read backward.
class TTwoWayMatcher {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    // `pattern` as it is compared: folded already when `fold` is given, in
    // which case each text byte is compared through `fold`. The table must
    // outlive the matcher.
    TTwoWayMatcher(std::string_view pattern, const TByteFold* fold);

    // Where the first match lying wholly inside `text` starts, at or after
    // `from`; npos when there is none (or the pattern is empty).
    std::size_t FindFirst(std::string_view text, std::size_t from = 0) const;
    // Where the last match lying wholly inside `text` starts; npos when
    // there is none.
    std::size_t FindLast(std::string_view text) const;

    // A critical factorization: the pattern is split before `suffix`;
    // `periodic` when the whole pattern has the period `period`.
    struct TFactorization {
        std::size_t suffix = 0;
        std::size_t period = 1;
        bool periodic = false;
    };

private:
    std::string m_pattern;
    const TByteFold* m_fold;
    TFactorization m_forward;  // of the pattern
    TFactorization m_backward; // of the pattern reversed
};
