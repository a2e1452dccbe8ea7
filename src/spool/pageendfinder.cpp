/*
 * Finds page ends by judging each form feed by the byte after it. Feed takes the pieces in order
 * and Finish closes the text; a form feed that ends a piece stays undecided until one of them
 * settles it.
 */
#include "pageendfinder.h"

#include <cstring>

namespace {

bool EndsLine(char byte) { return byte == '\r' || byte == '\n'; }

} // namespace

void TPageEndFinder::EndPage(std::uint64_t at, std::vector<std::uint64_t>& ends)
{
    ends.push_back(at);
    ++m_pages;
}

bool TPageEndFinder::Feed(const char* bytes, std::size_t count, std::uint64_t offset, std::vector<std::uint64_t>& ends)
{
    if (m_ended)
        return false;
    const auto* nul = static_cast<const char*>(std::memchr(bytes, '\0', count));
    const std::size_t text = nul ? static_cast<std::size_t>(nul - bytes) : count;
    // An empty piece settles nothing, so the flag is kept for the next one.
    if (m_formFeedLast && count) {
        m_formFeedLast = false;
        if (text == 0 || EndsLine(bytes[0]))
            EndPage(offset, ends);
    }
    const char* end = bytes + text;
    for (const char* at = bytes; (at = static_cast<const char*>(std::memchr(at, '\f', static_cast<std::size_t>(end - at))));
         ++at) {
        if (at + 1 == end) {
            if (nul)
                EndPage(offset + text, ends);
            else
                m_formFeedLast = true;
            break;
        }
        // In "A\f\nB" fed at offset 100 the page ends at 102; "A\fB" ends none.
        if (EndsLine(at[1]))
            EndPage(offset + static_cast<std::uint64_t>(at + 1 - bytes), ends);
    }
    if (nul) {
        m_ended = true;
        m_textEnd = offset + text;
        return false;
    }
    return true;
}

void TPageEndFinder::Finish(std::uint64_t offset, std::vector<std::uint64_t>& ends)
{
    if (m_ended)
        return;
    m_ended = true;
    m_textEnd = offset;
    // Text after the last page end is not reported as a page.
    if (m_formFeedLast) {
        m_formFeedLast = false;
        EndPage(offset, ends);
    }
}
