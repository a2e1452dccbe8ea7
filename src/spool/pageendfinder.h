#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Finds where pages end in a text given piece after piece, without
// splitting it into lines: a form feed ends its page when a line end (CR or
// LF), the end of the text or a NUL follows it. The text ends at its first
// NUL. Enough to tell the page of each byte, for a caller that needs no
// index of lines.
class TPageEndFinder {
public:
    // The bytes at `offset`, right after those fed before; the ends of the
    // pages found go to `ends`, each an offset past its form feed and at or
    // before the next line's first byte. Returns false once the text has
    // ended at a NUL: `TextEnd` then says where.
    bool Feed(const char* bytes, std::size_t count, std::uint64_t offset, std::vector<std::uint64_t>& ends);
    // The text ends at `offset` (or ended earlier at a NUL).
    void Finish(std::uint64_t offset, std::vector<std::uint64_t>& ends);

    bool Ended() const { return m_ended; }
    std::uint64_t TextEnd() const { return m_textEnd; }
    std::uint64_t PagesDone() const { return m_pages; }

private:
    void EndPage(std::uint64_t at, std::vector<std::uint64_t>& ends);

    std::uint64_t m_pages = 0;
    std::uint64_t m_textEnd = 0;
    bool m_ended = false;
    // The previous piece ended with a form feed: whether it ends its page
    // is for the next byte to say.
    bool m_formFeedLast = false;
};
