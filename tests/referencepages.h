#pragma once

// The page rules read line by line, as they are written, for the tests and
// the fuzzers: which lines begin or end a page under each rule, and what
// each row shows.

#include "pagerule.h"
#include "referencelines.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TReferenceRow {
    std::string line;  // as the text holds it
    std::string shown; // without the form feeds that break the page
    bool operator==(const TReferenceRow&) const = default;
};
using TReferencePages = std::vector<std::vector<TReferenceRow>>;

// "end": a line whose last byte is a form feed ends its page. "start": a
// line whose first byte is a form feed begins one, the text's first line
// too. "any": both, a lone form feed beginning a page. "asa": a line whose
// first byte is 1 begins one, nothing hidden. No page is ever empty.
inline TReferencePages ReferencePagesByRule(std::string_view text, TPageBreak rule,
                                            std::size_t end = std::string_view::npos)
{
    TReferencePages pages;
    bool open = false;
    for (std::string_view line : ReferenceLineViews(text, end)) {
        const bool formFeedFirst = !line.empty() && line.front() == '\f';
        const bool formFeedLast = !line.empty() && line.back() == '\f';
        bool begins = false;
        bool hideFirst = false;
        bool ends = false;
        switch (rule) {
        case TPageBreak::End: ends = formFeedLast; break;
        case TPageBreak::Start: begins = hideFirst = formFeedFirst; break;
        case TPageBreak::Any:
            begins = hideFirst = formFeedFirst;
            ends = formFeedLast && line.size() >= 2;
            break;
        case TPageBreak::Asa: begins = !line.empty() && line.front() == '1'; break;
        }
        if (begins)
            open = false;
        if (!open)
            pages.emplace_back();
        open = true;
        std::string_view shown = line;
        if (hideFirst)
            shown.remove_prefix(1);
        if (ends)
            shown.remove_suffix(1);
        pages.back().push_back({std::string(line), std::string(shown)});
        if (ends)
            open = false;
    }
    return pages;
}

// Where the form feeds that break a page under `rule` lie in `text` (the
// ones no row shows), in order, and for each the offset just past its
// line: the line end, or the text's end for a last line without one.
struct TReferenceHidden {
    std::uint64_t offset = 0;
    std::uint64_t lineEnd = 0;
};
inline std::vector<TReferenceHidden> ReferenceHiddenFormFeeds(std::string_view text, TPageBreak rule,
                                                              std::size_t end = std::string_view::npos)
{
    std::vector<TReferenceHidden> hidden;
    const bool hidesFirst = rule == TPageBreak::Start || rule == TPageBreak::Any;
    for (std::string_view line : ReferenceLineViews(text, end)) {
        const auto start = static_cast<std::uint64_t>(line.data() - text.data());
        const std::uint64_t end = start + line.size();
        const bool first = hidesFirst && !line.empty() && line.front() == '\f';
        const bool last = !line.empty() && line.back() == '\f' &&
                          (rule == TPageBreak::End || (rule == TPageBreak::Any && line.size() >= 2));
        if (first)
            hidden.push_back({start, end});
        if (last)
            hidden.push_back({end - 1, end});
    }
    return hidden;
}
