/*
 * Cuts bytes that arrive in consecutive pieces into lines and pages and hands each finished page
 * record to a callback. Feed finds line ends and NULs by 64-bit masks, EndLine or EndRuledLine
 * counts the line and applies the page rule, and EndPage passes the record on and opens the next.
 * A line, a CR LF pair or a control sequence may straddle two pieces, so members carry its state
 * between calls. Finish must follow the last Feed, or the final page may not reach the callback.
 */
#include "pagescanner.h"

#include "stopmasks.h"

#include <algorithm>

std::size_t FindLineStop(const char* bytes, std::size_t count)
{
    // Bit k of a mask stands for byte k of the block, so the lowest set bit is the first stop.
    // With 100 bytes, one block is tested whole and the other 36 bytes through ByteMasks.
    std::size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        if (const std::uint64_t stops = BlockMasks(bytes + i).stop)
            return i + static_cast<std::size_t>(__builtin_ctzll(stops));
    }
    const std::uint64_t stops = ByteMasks(bytes + i, count - i).stop;
    return stops ? i + static_cast<std::size_t>(__builtin_ctzll(stops)) : count;
}

std::size_t FindLineEnd(const char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; i += 64) {
        const std::size_t n = std::min<std::size_t>(64, count - i);
        std::uint64_t stops = n == 64 ? BlockMasks(bytes + i).stop : ByteMasks(bytes + i, n).stop;
        // The mask marks NULs too; each pass drops the lowest bit until one stands for a CR or LF.
        for (; stops; stops &= stops - 1) {
            const std::size_t j = i + static_cast<std::size_t>(__builtin_ctzll(stops));
            if (bytes[j] != '\0')
                return j;
        }
    }
    return count;
}

TPageScanner::TPageScanner(std::uint64_t offset, TPageSink onPage, TPageRule rule)
    : m_onPage(std::move(onPage)), m_rule(rule), m_defaultRule(rule.IsDefault())
{
    ApplyRule();
    m_lineStart = offset;
    StartPage(offset);
}

TPageScanner::TPageScanner(const TPageRecord& page, TPageSink onPage, TPageRule rule)
    : m_onPage(std::move(onPage)), m_rule(rule), m_defaultRule(rule.IsDefault())
{
    ApplyRule();
    // Resumes behind a known page: after page 3 with 120 lines before it and 60 of its own, the
    // scan is on page 4 with 180 lines before. StartPage copies both numbers, so they are set
    // first.
    m_pageNumber = page.number + 1;
    m_linesBefore = page.linesBefore + page.lineCount;
    m_lineStart = page.endOffset;
    StartPage(page.endOffset);
}

void TPageScanner::ApplyRule()
{
    // The rule's own questions, answered once for every line.
    m_beginByte = m_rule.Begins(1, '\f') ? '\f' : m_rule.Begins(1, '1') ? '1' : '\0';
    m_hideBegin = m_beginByte && m_rule.HidesFirst(1, m_beginByte);
    // Gives 1 for End, 2 for Any and 0 for Start and Asa. The 2 keeps a lone form feed under Any
    // from ending the page it has just begun.
    m_endLength = m_rule.Ends(1, '\f') ? 1 : m_rule.Ends(2, '\f') ? 2 : 0;
}

void TPageScanner::StartPage(std::uint64_t offset)
{
    m_page.number = m_pageNumber;
    m_page.offset = offset;
    m_page.linesBefore = m_linesBefore;
    m_page.lineCount = 0;
    m_page.longest = 0;
    m_page.endsWithFormFeed = false;
    m_page.startsWithFormFeed = false;
    m_page.marks.clear();
    m_page.marks.push_back({0, offset});
    m_lastMark = offset;
    m_linesSinceMark = 0;
}

void TPageScanner::NoteOtherBreaks(std::uint64_t len, char first, char last)
{
    const bool firstLine = m_page.lineCount == 0;
    if (len && !firstLine) {
        m_otherBreaks.formFeedStarts += first == '\f';
        m_otherBreaks.asaOnes += first == '1';
    }
    if (len && first != ' ' && first != '0' && first != '1' && first != '-' && first != '+')
        ++m_otherBreaks.notAsa;
    m_lastEndedWithFormFeed = len && last == '\f';
    m_otherBreaks.formFeedEnds += m_lastEndedWithFormFeed;
}

TPageScanner::TOtherBreaks TPageScanner::OtherBreaks() const
{
    // The correction below is made on a copy, so calling this again does not subtract twice.
    TOtherBreaks breaks = m_otherBreaks;
    // The last line's form feed ends the text, not a page before another.
    if (m_ended && m_pageNumber <= 2 && m_lastEndedWithFormFeed && breaks.formFeedEnds)
        --breaks.formFeedEnds;
    return breaks;
}

inline void TPageScanner::EndLine(std::uint64_t len, char first, char last, std::uint64_t nextStart)
{
    if (m_pageNumber == 1)
        NoteOtherBreaks(len, first, last);
    if (!m_defaultRule) {
        EndRuledLine(len, first, last, nextStart);
        return;
    }
    ++m_page.lineCount;
    if (len > m_page.longest)
        m_page.longest = len;
    m_lineStart = nextStart;
    if (last == '\f' && len) {
        m_page.endsWithFormFeed = true;
        ++m_hiddenFormFeeds;
        EndPage(nextStart);
        return;
    }
    if (++m_linesSinceMark >= kMarkLines || nextStart - m_lastMark >= kMarkBytes)
        AddMark(nextStart);
}

void TPageScanner::EndRuledLine(std::uint64_t len, char first, char last, std::uint64_t nextStart)
{
    if (len && first == m_beginByte) {
        // The page before ended where this line starts (LineStarts).
        if (m_page.lineCount)
            EndPage(m_lineStart);
        if (m_hideBegin) {
            m_page.startsWithFormFeed = true;
            ++m_hiddenFormFeeds;
        }
    }
    ++m_page.lineCount;
    if (len > m_page.longest)
        m_page.longest = len;
    m_lineStart = nextStart;
    // Under Any, a line "\fabc\f" begins a page and ends it here, adding two hidden form feeds; a
    // lone "\f" has length 1, below the required 2, and only begins one.
    if (last == '\f' && m_endLength && len >= m_endLength) {
        m_page.endsWithFormFeed = true;
        ++m_hiddenFormFeeds;
        EndPage(nextStart);
        return;
    }
    if (++m_linesSinceMark >= kMarkLines || nextStart - m_lastMark >= kMarkBytes)
        AddMark(nextStart);
}

void TPageScanner::AddMark(std::uint64_t lineStart)
{
    // The line just ended is already counted, so lineCount is the zero-based number of the line
    // that starts here.
    m_page.marks.push_back({m_page.lineCount, lineStart});
    m_lastMark = lineStart;
    m_linesSinceMark = 0;
}

bool TPageScanner::Feed(const char* bytes, std::size_t count, std::uint64_t offset)
{
    if (m_ended)
        return false;
    std::size_t i = 0; // the first byte of the line being scanned
    if (m_pendingCR && count) {
        // The CR that ended the previous piece and an LF here are one line end.
        m_pendingCR = false;
        i = bytes[0] == '\n' ? 1 : 0;
        EndLine(m_pendingLen, m_pendingFirst, m_pendingLast, offset + i);
    }
    // Holds only when a line starts at this byte; a line carried over from the piece before has an
    // earlier m_lineStart.
    if (!m_defaultRule && i < count && m_lineStart == offset + i)
        LineStarts(bytes[i]);
    // The stops 64 bytes at a time, each mask looked at bit by bit: a few
    // instructions per line, whatever its length.
    for (std::size_t base = i; base < count; base += 64) {
        std::uint64_t stops =
            count - base >= 64 ? BlockMasks(bytes + base).stop : ByteMasks(bytes + base, count - base).stop;
        while (stops) {
            const std::size_t j = base + static_cast<std::size_t>(__builtin_ctzll(stops));
            stops &= stops - 1;
            if (j < i)
                continue; // the LF of a CR LF already taken
            const std::uint64_t at = offset + j;
            const std::uint64_t len = at - m_lineStart;
            // Either end of the line may lie in an earlier piece. After "ab", a piece "c\n" takes
            // last from its own byte c but first, a, from m_lineFirst; a piece "\n" has j at 0 and
            // takes last, b, from m_prevLast.
            const char last = len == 0 ? '\0' : (j > 0 ? bytes[j - 1] : m_prevLast);
            const char first = len == 0 ? '\0' : (m_lineStart >= offset ? bytes[m_lineStart - offset] : m_lineFirst);
            if (bytes[j] == '\0') {
                if (!NulEndsText(bytes, j, offset))
                    continue; // a byte of its line
                // Text before the NUL counts as a line even without a line end; a NUL right at a
                // line start adds none.
                if (len)
                    EndLine(len, first, last, at);
                m_ended = true;
                m_textEnd = at;
                if (m_page.lineCount)
                    EndPage(at);
                return false;
            }
            std::size_t next = j + 1;
            if (bytes[j] == '\r') {
                if (next == count) {
                    // Whether an LF follows is for the next piece to say.
                    m_pendingCR = true;
                    m_pendingLen = len;
                    m_pendingFirst = first;
                    m_pendingLast = last;
                    break;
                }
                if (bytes[next] == '\n')
                    ++next;
            }
            EndLine(len, first, last, offset + next);
            i = next;
            if (!m_defaultRule && next < count)
                LineStarts(bytes[next]);
        }
    }
    // Runs after the loop because NulEndsText may need the tokenizer stopped exactly at a NUL;
    // whatever it has taken is skipped here.
    if (m_tokenizer.Set() != TSequenceSet::None)
        FeedTokenizer(bytes, count, offset);
    // Set only now: the loop above still needed the last byte of the previous piece.
    if (count)
        m_prevLast = bytes[count - 1];
    // A line that goes on in the next piece keeps its first byte.
    if (m_lineStart >= offset && m_lineStart < offset + count)
        m_lineFirst = bytes[m_lineStart - offset];
    return true;
}

bool TPageScanner::NulEndsText(const char* bytes, std::size_t j, std::uint64_t offset)
{
    const std::uint64_t at = offset + j;
    if (at < m_textThrough)
        return false;
    if (m_tokenizer.Set() == TSequenceSet::None)
        return true;
    // Whether a sequence holds the NUL depends only on the bytes up to it.
    FeedTokenizer(bytes, j + 1, offset);
    // With ESC at 10, x at 11 and NUL at 12, a sequence closed by the NUL ends at 13, past it, so
    // the text goes on; InSequence covers one that is still open.
    return !m_tokenizer.InSequence() && m_lastSequence.end <= at;
}

void TPageScanner::FeedTokenizer(const char* bytes, std::size_t end, std::uint64_t offset)
{
    // A scan that starts past the text's start (from a page's record) has
    // no tokenizer state to carry; it is told SetTextThrough instead.
    const std::size_t from = static_cast<std::size_t>(std::max(m_tokenized, offset) - offset);
    // Feed and NulEndsText may both offer the same bytes, but the tokenizer must see each once. If
    // a NUL at 40 made it read up to 41, the next call for that piece goes on from 41.
    if (from >= end)
        return;
    m_tokenizer.Feed(bytes + from, end - from, offset + from, m_lastSequence);
    m_tokenized = offset + end;
}

void TPageScanner::EndPage(std::uint64_t endOffset)
{
    m_page.endOffset = endOffset;
    // A mark placed at the start of a line that never came is dropped.
    while (m_page.marks.size() > 1 && m_page.marks.back().line >= m_page.lineCount)
        m_page.marks.pop_back();
    // The sink gets the scanner's own record, which StartPage resets below, so it has to copy what
    // it keeps.
    if (m_onPage)
        m_onPage(m_page);
    m_linesBefore += m_page.lineCount;
    ++m_pageNumber;
    StartPage(endOffset);
}

void TPageScanner::Finish(std::uint64_t offset)
{
    if (m_ended)
        return;
    m_ended = true;
    m_textEnd = offset;
    if (m_pendingCR) {
        m_pendingCR = false;
        EndLine(m_pendingLen, m_pendingFirst, m_pendingLast, offset);
    } else if (offset > m_lineStart) {
        // A last line without a line end still counts. Its first and last bytes come from the
        // saved members, so offset must be where the last piece stopped.
        EndLine(offset - m_lineStart, m_lineFirst, m_prevLast, offset);
    }
    if (m_page.lineCount)
        EndPage(offset);
}
