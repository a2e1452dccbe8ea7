/*
 * Judges each form feed by the byte after it, carrying one that closes a piece over to the next
 * Feed or to Finish.
 */
#include "pageendfinder.h"

#include "bytesurvey.h"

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
    // An empty piece decides nothing. If a form feed at offset 9 closed the last piece, its page
    // ends at 10, as it would unsplit.
    if (m_formFeedLast && count) {
        m_formFeedLast = false;
        if (bytes[0] == '\0' || EndsLine(bytes[0]))
            EndPage(offset, ends);
    }
    // One look for both: form feeds, and the NUL that ends the text.
    std::size_t text = count;
    for (std::size_t at = 0; (at += FindFormFeedOrNul(bytes + at, count - at)) < count; ++at) {
        if (bytes[at] == '\0') {
            text = at;
            break;
        }
        if (at + 1 == count) {
            m_formFeedLast = true; // the next piece says
            break;
        }
        // Before any other byte, even another form feed, it ends no page.
        if (bytes[at + 1] == '\0' || EndsLine(bytes[at + 1]))
            EndPage(offset + at + 1, ends);
        if (bytes[at + 1] == '\0') {
            text = at + 1;
            break;
        }
    }
    if (text < count) {
        m_ended = true;
        m_textEnd = offset + text;
        return false;
    }
    return true;
}

void TPageEndFinder::Finish(std::uint64_t offset, std::vector<std::uint64_t>& ends)
{
    // The end found at a NUL stands; `offset` must not replace it.
    if (m_ended)
        return;
    m_ended = true;
    m_textEnd = offset;
    // No byte is left to decide it: the text's end does.
    if (m_formFeedLast) {
        m_formFeedLast = false;
        EndPage(offset, ends);
    }
}
