#pragma once

#include "controlsequences.h"
#include "pagerecord.h"
#include "pagerule.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// Splits a spool text into lines and pages as the bytes come, one piece at a
// time, each piece looked at once while it is in the cache. A line ends at
// CR LF, a lone CR or a lone LF; the text ends at its first NUL (under a
// reading of control sequences, its first NUL outside a sequence) or where
// the caller says; the page rule says which lines begin or end a page (by
// default a line whose last byte is a form feed ends its page). Each page,
// once ended, goes to `onPage`.
class TPageScanner {
public:
    // Line marks are placed this far apart at most (bytes, lines).
    static constexpr std::uint64_t kMarkBytes = 64 * 1024;
    static constexpr std::uint64_t kMarkLines = 4096;

    using TPageSink = std::function<void(const TPageRecord& page)>;

    // Lines that would break the text's first page under the other rules,
    // counted while the scan is on page 1: what another rule would make of
    // a text that is one page under the rule in force.
    struct TOtherBreaks {
        std::uint64_t formFeedStarts = 0; // lines after the first one whose first byte is a form feed
        std::uint64_t formFeedEnds = 0;   // lines before the last one whose last byte is a form feed
        std::uint64_t asaOnes = 0;        // lines after the first one whose first byte is "1"
        // Lines whose first byte is none of ASA's controls (" ", "0", "1", "-", "+").
        std::uint64_t notAsa = 0;
    };

    // The text starts at `offset`.
    TPageScanner(std::uint64_t offset, TPageSink onPage, TPageRule rule = {});
    // Starts as if the text started at `page`'s end, after its lines.
    TPageScanner(const TPageRecord& page, TPageSink onPage, TPageRule rule = {});

    // The bytes at `offset`, right after those fed before. Returns false once
    // the text has ended (a NUL was found); later bytes are not looked at.
    bool Feed(const char* bytes, std::size_t count, std::uint64_t offset);
    // Under a reading of control sequences, a NUL inside a sequence (ESC/P's
    // ESC x NUL, a raster row's data) is a byte of its line, and the text
    // ends at its first NUL outside one. Told before the first Feed.
    void SetSequences(TSequenceSet set) { m_tokenizer = TSequenceTokenizer(set); }
    // Every NUL before `offset` is a byte of its line: for a scan that starts
    // inside the part of the text that an earlier scan found the end beyond.
    void SetTextThrough(std::uint64_t offset) { m_textThrough = offset; }
    // The text ends at `offset` (or ended earlier at a NUL).
    void Finish(std::uint64_t offset);

    bool Ended() const { return m_ended; }
    // Pages ended so far, and the lines before the page being scanned.
    std::uint64_t PagesDone() const { return m_pageNumber - 1; }
    std::uint64_t LinesDone() const { return m_linesBefore + m_page.lineCount; }
    std::uint64_t LinesBeforeCurrentPage() const { return m_linesBefore; }
    // Where the page being scanned starts: every byte before it lies in an ended page.
    std::uint64_t CurrentPageOffset() const { return m_page.offset; }
    // Where the text ended, once it has.
    std::uint64_t TextEnd() const { return m_textEnd; }
    // Form feeds that broke a page so far, which are not shown.
    std::uint64_t HiddenFormFeeds() const { return m_hiddenFormFeeds; }
    // Counted on page 1 only; complete once the text has ended on it.
    TOtherBreaks OtherBreaks() const;

private:
    void EndLine(std::uint64_t len, char first, char last, std::uint64_t nextStart);
    // The same, by a rule other than the default.
    void EndRuledLine(std::uint64_t len, char first, char last, std::uint64_t nextStart);
    void NoteOtherBreaks(std::uint64_t len, char first, char last);
    // A line starts with `first` (not a line end): by a rule other than the
    // default, the page may end before it, so that every byte of the line
    // lies on the page it begins, whichever piece it comes in.
    void LineStarts(char first)
    {
        if (first == m_beginByte && m_beginByte && m_page.lineCount)
            EndPage(m_lineStart);
    }
    void ApplyRule();
    // Whether the NUL at bytes[j] (the piece at `offset`) ends the text.
    bool NulEndsText(const char* bytes, std::size_t j, std::uint64_t offset);
    // The sequence tokenizer takes the piece's bytes up to `end`.
    void FeedTokenizer(const char* bytes, std::size_t end, std::uint64_t offset);
    void AddMark(std::uint64_t lineStart);
    void EndPage(std::uint64_t endOffset);
    void StartPage(std::uint64_t offset);

    TPageSink m_onPage;
    TPageRule m_rule;
    bool m_defaultRule = true;
    // The rule, as the scan applies it: the first byte of a line that
    // begins a page (0: none does), whether that byte is hidden, and the
    // shortest line whose final form feed ends its page (0: none does).
    char m_beginByte = 0;
    bool m_hideBegin = false;
    std::uint64_t m_endLength = 0;
    TPageRecord m_page;          // the page being scanned
    std::uint64_t m_pageNumber = 1;
    std::uint64_t m_linesBefore = 0;
    std::uint64_t m_lineStart = 0;
    std::uint64_t m_lastMark = 0; // offset of the page's last line mark
    std::uint64_t m_linesSinceMark = 0;
    std::uint64_t m_textEnd = 0;
    char m_prevLast = 0;          // last byte of the previous piece
    char m_lineFirst = 0;         // first byte of a line begun in an earlier piece
    std::uint64_t m_hiddenFormFeeds = 0;
    TOtherBreaks m_otherBreaks;
    bool m_lastEndedWithFormFeed = false; // the last line noted on page 1
    // The previous piece ended with a CR: its line ends where the next piece says.
    bool m_pendingCR = false;
    std::uint64_t m_pendingLen = 0;
    char m_pendingFirst = 0;
    char m_pendingLast = 0;
    bool m_ended = false;
    // The sequences a NUL may lie inside, and how far the tokenizer has read.
    class TLastEnd : public TSequenceTokenizer::TSink {
    public:
        std::uint64_t end = 0;
        void Ended(const TSequenceTokenizer&, std::uint64_t, std::uint64_t e) override { end = e; }
    };
    TSequenceTokenizer m_tokenizer{TSequenceSet::None};
    TLastEnd m_lastSequence;
    std::uint64_t m_tokenized = 0;
    std::uint64_t m_textThrough = 0;
};

// The offset of the first CR, LF or NUL among `count` bytes, or `count`.
std::size_t FindLineStop(const char* bytes, std::size_t count);
// The offset of the first CR or LF among `count` bytes, or `count`: for
// bytes of a text in which a NUL is a byte of its line.
std::size_t FindLineEnd(const char* bytes, std::size_t count);
// FindLineEnd when `nulsInText`, else FindLineStop.
inline std::size_t FindLineStop(const char* bytes, std::size_t count, bool nulsInText)
{
    return nulsInText ? FindLineEnd(bytes, count) : FindLineStop(bytes, count);
}
