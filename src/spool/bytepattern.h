#pragma once

#include "bytefold.h"

#include <cstddef>
#include <string>
#include <string_view>

// A run of bytes to look for, compared byte for byte or, with a fold table,
// without regard to case. Candidates are found 16 bytes at a time by the
// pattern's first and last bytes (both case forms of each), so that a scan
// runs at the speed of memory for any pattern.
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
    // Whether the pattern matches at the start of `bytes`.
    bool MatchesAt(const char* bytes) const;

private:
    std::string m_bytes; // folded when a fold table is given
    const TByteFold* m_fold;
    // The byte forms the first and last pattern bytes match: two, equal
    // when a byte has no other case.
    unsigned char m_first[2];
    unsigned char m_last[2];
    bool m_fewForms = true; // every first or last byte has at most two forms
};
