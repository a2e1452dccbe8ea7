#pragma once

#include "bytefold.h"
#include "twowaymatcher.h"

#include <cstddef>
#include <string>
#include <string_view>

// A run of bytes to look for, compared byte for byte or, with a fold table,
// without regard to case. Candidates are found 16 bytes at a time by the
// pattern's first and last bytes (both case forms of each), so that a scan
// runs at the speed of memory for the patterns people type. A pattern whose
// candidates keep matching far before they fail ("aaa…aba…aaa" over a line of
// "a") would make that quadratic: once comparing costs more than a few times
// the bytes scanned, the rest of the text is searched by the two-way
// algorithm, linear whatever the pattern.
class TBytePattern {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    // `fold` null: bytes compare as they are. The table must outlive the pattern.
    TBytePattern(std::string_view bytes, const TByteFold* fold);

    std::size_t Length() const { return m_bytes.size(); }
    const std::string& Bytes() const { return m_bytes; }
    bool MatchCase() const { return m_fold == nullptr; }

    // Where the first match lying wholly inside `bytes` starts, at or after
    // `from`; npos when there is none (or the pattern is empty).
    std::size_t FindFirst(std::string_view bytes, std::size_t from = 0) const;
    // Where the last match lying wholly inside `bytes` starts; npos when
    // there is none.
    std::size_t FindLast(std::string_view bytes) const;

private:
    // How many bytes at the start of `bytes` match the pattern: its length
    // on a match, otherwise roughly where the first difference is.
    std::size_t MatchedPrefix(const char* bytes) const;
    // What comparing may cost before the two-way search takes over, after
    // `scanned` candidate starts.
    std::size_t Budget(std::size_t scanned) const { return 2 * scanned + m_bytes.size(); }
    enum class TCandidate { Match, Mismatch, TooCostly };
    // Compares the candidate start `at`, adding what it cost to `cost`:
    // TooCostly once that is over the budget of `scanned` starts.
    TCandidate Compare(const char* at, std::size_t scanned, std::size_t& cost) const;

    std::string m_bytes; // folded when a fold table is given
    const TByteFold* m_fold;
    // The byte forms the first and last pattern bytes match: two, equal
    // when a byte has no other case.
    unsigned char m_first[2];
    unsigned char m_last[2];
    bool m_fewForms = true; // every first or last byte has at most two forms
    TTwoWayMatcher m_twoWay;
};
