#pragma once

// A search of a spool's text by the rules, byte by byte: the reference that
// the search is checked against by the tests and the fuzzer. A match lies
// inside one shown line (a page's final form feed is not shown).

#include "bytefold.h"
#include "referencelines.h"
#include "spoolsearch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One line of the text as the reference sees it.
struct TRefLine {
    std::string shown; // without the form feed that ends a page
    std::uint64_t page = 0;
    std::uint64_t row = 0;
};

inline std::vector<TRefLine> ReferenceLines(std::string_view text)
{
    std::vector<TRefLine> lines;
    std::uint64_t page = 1, row = 0;
    for (std::string_view line : ReferenceLineViews(text)) {
        const bool endsPage = !line.empty() && line.back() == '\f';
        lines.push_back({std::string(endsPage ? line.substr(0, line.size() - 1) : line), page, row});
        ++row;
        if (endsPage) {
            ++page;
            row = 0;
        }
    }
    return lines;
}

// Whether `pattern` matches `text` at `at`, byte by byte through `fold`
// (null: case counts).
inline bool ReferenceMatchesAt(std::string_view text, std::size_t at, std::string_view pattern,
                               const TByteFold* fold)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        auto a = static_cast<unsigned char>(text[at + i]);
        auto b = static_cast<unsigned char>(pattern[i]);
        if (fold ? (*fold)[a] != (*fold)[b] : a != b)
            return false;
    }
    return true;
}

// The first match lying wholly inside `text` at `from` or after it, and the
// last one; npos when there is none or the pattern is empty.
inline std::size_t ReferenceFirstMatch(std::string_view text, std::string_view pattern, const TByteFold* fold,
                                       std::size_t from = 0)
{
    for (std::size_t k = from; !pattern.empty() && k + pattern.size() <= text.size(); ++k)
        if (ReferenceMatchesAt(text, k, pattern, fold))
            return k;
    return std::string_view::npos;
}
inline std::size_t ReferenceLastMatch(std::string_view text, std::string_view pattern, const TByteFold* fold)
{
    if (pattern.empty() || text.size() < pattern.size())
        return std::string_view::npos;
    for (std::size_t k = text.size() - pattern.size() + 1; k-- > 0;)
        if (ReferenceMatchesAt(text, k, pattern, fold))
            return k;
    return std::string_view::npos;
}

// Every match, in text order, compared byte by byte.
inline std::vector<TTextPos> ReferenceMatches(const std::vector<TRefLine>& lines, const std::string& pattern,
                                       const TByteFold* fold)
{
    unsigned char same[256];
    for (int b = 0; b < 256; ++b)
        same[b] = fold ? (*fold)[static_cast<std::size_t>(b)] : static_cast<unsigned char>(b);
    const auto* p = reinterpret_cast<const unsigned char*>(pattern.data());
    const std::size_t n = pattern.size();
    std::vector<TTextPos> matches;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const auto* s = reinterpret_cast<const unsigned char*>(lines[l].shown.data());
        const std::size_t size = lines[l].shown.size();
        for (std::size_t k = 0; k + n <= size; ++k) {
            std::size_t i = 0;
            while (i < n && same[s[k + i]] == same[p[i]])
                ++i;
            if (i == n)
                matches.push_back({l, k});
        }
    }
    return matches;
}

inline bool Before(const TTextPos& a, const TTextPos& b) { return a.line < b.line || (a.line == b.line && a.col < b.col); }

// What the search must answer, by the reference.
inline std::optional<std::pair<TTextPos, bool>> ReferenceAnswer(const std::vector<TTextPos>& matches,
                                                          const TSearchRequest& request)
{
    if (matches.empty())
        return std::nullopt;
    if (request.direction == TSearchDirection::Forward) {
        for (const TTextPos& m : matches)
            if (!Before(m, request.from))
                return std::pair{m, false};
        if (request.wrap)
            return std::pair{matches.front(), true};
        return std::nullopt;
    }
    for (auto it = matches.rbegin(); it != matches.rend(); ++it)
        if (Before(*it, request.from))
            return std::pair{*it, false};
    if (request.wrap)
        return std::pair{matches.back(), true};
    return std::nullopt;
}
