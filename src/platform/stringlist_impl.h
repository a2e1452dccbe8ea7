/*
 * Walks a text and hands the offset and length of each line to a callback, copying no bytes.
 */
#pragma once

#include "linescan.h"

template <class F>
std::size_t ForEachLine(std::string_view text, F&& line)
{
    const char* p = text.data();
    const char* end = p + text.size();
    std::size_t count = 0;
    while (p < end && *p != '\0') {
        const char* stop = FindLineEndOrNul(p, end);
        line(static_cast<std::size_t>(p - text.data()), static_cast<std::size_t>(stop - p));
        ++count;
        if (stop == end || *stop == '\0')
            break;
        p = stop;
        /* CR LF is skipped as one end, so a CR LF LF b gives three lines. */
        if (*p == '\r')
            ++p;
        if (p < end && *p == '\n')
            ++p;
    }
    return count;
}
