#pragma once

#include <cstdint>
#include <vector>

// A line of a page whose start is known, so that the page's rows can be
// read from there without reading the page from its first line.
struct TLineMark {
    std::uint64_t line = 0;   // counted from the page's first line
    std::uint64_t offset = 0; // of its first byte in the file
};

// What the index knows of one page, without its text.
struct TPageRecord {
    std::uint64_t number = 0;      // from 1
    std::uint64_t offset = 0;      // of its first line
    std::uint64_t endOffset = 0;   // just past its last line and that line's end
    std::uint64_t linesBefore = 0; // lines of the text before the page
    std::uint64_t lineCount = 0;   // at least 1
    std::uint64_t longest = 0;     // bytes of its longest line, a final form feed counted
    bool endsWithFormFeed = false; // its last line ends the page
    // Its first line begins with a form feed that begins the page and is
    // not shown (the page rule says which form feeds do).
    bool startsWithFormFeed = false;
    // Line starts inside the page, the first line's among them, no more than
    // a few kilobytes or a few thousand lines apart.
    std::vector<TLineMark> marks;
};
