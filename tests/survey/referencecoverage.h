#pragma once

// The coverage of a text worked out the slow, obvious way (context kept
// for the bytes outside printable ASCII): split into
// lines (CR LF, CR or LF; the text ends at its first NUL, or at `end` where
// NULs inside control sequences are bytes of it), a line whose last
// byte is a form feed ends its page and that form feed is not shown; or
// pages as another rule breaks them, the form feeds it breaks by not shown.

#include "pagerule.h"
#include "spoolcoverage.h"

#include <string>
#include <vector>

inline TSpoolCoverage ReferenceCoverage(std::string text, TPageRule rule = {}, std::size_t end = std::string::npos)
{
    if (end == std::string::npos)
        end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    TSpoolCoverage coverage;
    std::uint64_t page = 1, row = 1;
    for (const std::string& whole : lines) {
        const char firstByte = whole.empty() ? '\0' : whole.front();
        const char lastByte = whole.empty() ? '\0' : whole.back();
        // A line that begins a page begins none while its page has no line.
        if (rule.Begins(whole.size(), firstByte) && row > 1) {
            ++page;
            row = 1;
        }
        const bool ends = rule.Ends(whole.size(), lastByte);
        const std::string shown(rule.Shown(whole));
        for (std::size_t c = 0; c < shown.size(); ++c) {
            const auto b = static_cast<unsigned char>(shown[c]);
            if (!coverage.count[b]++) {
                TFirstOccurrence& first = coverage.first.Set(b);
                first.page = page;
                first.line = row;
                first.column = c + 1;
                if (b < 0x20 || b > 0x7E) {
                    const std::size_t from = c > TFirstOccurrence::kContext ? c - TFirstOccurrence::kContext : 0;
                    first.before = shown.substr(from, c - from);
                    first.after = shown.substr(c + 1, TFirstOccurrence::kContext);
                }
            }
        }
        ++row;
        if (ends) {
            ++page;
            row = 1;
        }
    }
    return coverage;
}
