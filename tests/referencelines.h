#pragma once

// The text-to-lines rule read byte by byte, exactly as it is written: the
// reference that the fast splitter is checked against by the tests and the
// fuzzer. The text ends at its first NUL (or at `end`, where a reading of
// control sequences says, NULs before it being bytes of their lines); a
// line runs up to the next CR or LF; then one CR, then one LF, is skipped.

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

inline std::vector<std::string_view> ReferenceLineViews(std::string_view text,
                                                        std::size_t end = std::string_view::npos)
{
    end = std::min(end == std::string_view::npos ? text.find('\0') : end, text.size());
    std::vector<std::string_view> lines;
    std::size_t i = 0;
    while (i < end) {
        std::size_t j = i;
        while (j < end && text[j] != '\r' && text[j] != '\n')
            ++j;
        lines.push_back(text.substr(i, j - i));
        i = j;
        if (i < end && text[i] == '\r')
            ++i;
        if (i < end && text[i] == '\n')
            ++i;
    }
    return lines;
}
