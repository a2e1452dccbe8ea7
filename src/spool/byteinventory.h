#pragma once

#include "controlsequences.h"
#include "pagerule.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSequenceCounter;

// One kind of control sequence met in a text: its key (see
// TSequenceTokenizer::Key), how many there are and the first page that
// holds one.
struct TSequenceTally {
    std::string key;
    std::uint64_t count = 0;
    std::uint64_t firstPage = 0;
};

// Where a page starts inside a control sequence: the tokenizer as it stands
// at that page's first byte, so that the page can be read on from there.
struct TSequenceCarry {
    std::uint64_t offset = 0;
    TSequenceTokenizer state{TSequenceSet::None};
};

// The state of the tokenizer at `offset`, the first byte of a page, by the
// carries (in order of offset); idle when the page starts outside sequences.
TSequenceTokenizer SequenceStateAt(const std::vector<TSequenceCarry>& carries, std::uint64_t offset, TSequenceSet set);

// What a spool text holds, byte by byte: how many times each byte shows in
// the grid (every line's bytes but the form feed that ends a page) and the
// first page that shows it.
struct TByteInventory {
    std::array<std::uint64_t, 256> count{};
    std::array<std::uint64_t, 256> firstPage{}; // from 1; 0 for a byte that never shows
    // Where that first occurrence lies in the source, and where its page
    // starts (right after the form feed that ended the page before, or the
    // text's start): enough to find its line and column by reading that page.
    std::array<std::uint64_t, 256> firstOffset{};
    std::array<std::uint64_t, 256> firstPageStart{};
    // The whole text has been counted; until then the figures are those of
    // the text scanned so far.
    bool complete = false;
    // With control sequences looked for: how many of `count` lie inside
    // sequences, and the sequences by key (null when none are looked for).
    std::array<std::uint64_t, 256> inSequences{};
    std::shared_ptr<const std::vector<TSequenceTally>> sequences;
    // The pages that start inside a sequence (one carry stands for every
    // page that starts inside the same data).
    std::shared_ptr<const std::vector<TSequenceCarry>> sequenceCarries;
    // The carries hold every page that starts before this offset.
    std::uint64_t sequencesScannedTo = 0;

    bool Holds(unsigned char byte) const { return count[byte] != 0; }
};

// Counts the bytes of a text as the page scan goes through it, piece after
// piece in the order of the text, while each piece is still in the cache.
// The page scan says where pages end; line ends (CR, LF) are not counted,
// and a form feed that ends its line ends a page and is not counted either
// (under another page rule: a form feed that the rule takes as a break).
class TInventoryCounter {
public:
    // A piece of the text: its bytes up to the end of the text at most, the
    // page its first byte lies on, the ends of the pages that ended while
    // the scan went through it, in order, and how many form feeds broke a
    // page in it (which are not shown).
    struct TPiece {
        const char* bytes = nullptr;
        std::size_t count = 0;
        std::uint64_t offset = 0;
        std::uint64_t firstPage = 1;
        const std::vector<std::uint64_t>* pageEnds = nullptr;
        std::uint64_t finalFormFeeds = 0;
    };

    TInventoryCounter();
    ~TInventoryCounter();
    TInventoryCounter(const TInventoryCounter&) = delete;
    TInventoryCounter& operator=(const TInventoryCounter&) = delete;

    // From the first piece on, the bytes inside the control sequences of
    // `set` are counted apart too.
    void CountSequences(TSequenceSet set);

    // Before the first piece: the rule the pages break by.
    void SetRule(TPageRule rule);
    void Add(const TPiece& piece);
    // The text has ended.
    void End();

    // The figures so far.
    void CopyTo(TByteInventory& inventory) const;

private:
    // Notes the byte at `offset` of `piece` as the first `byte`; returns its page.
    std::uint64_t Place(const TPiece& piece, std::uint64_t offset, unsigned char byte);
    void NoteFirstPages(const TPiece& piece);
    void FindFirstFormFeed(const TPiece& piece);
    // The same under a rule other than the default, which looks at every
    // form feed until one is shown.
    void FindFirstShownFormFeed(const TPiece& piece);
    // Adds the pair tables to the totals and empties them, before any of
    // their counters could overflow.
    void Fold();

    // Bytes are counted two at a time, each pair of neighbours in one of
    // two tables of 65536 counters (half the work of counting them one at
    // a time); the totals per byte are folded out of them when asked for.
    // Made at the first long piece: short texts are counted into m_count.
    struct TPairTables;
    std::unique_ptr<TPairTables> m_pairs;
    std::uint64_t m_sinceFold = 0;
    std::array<std::uint64_t, 256> m_count{};
    std::array<std::uint64_t, 256> m_firstPage{};
    std::array<std::uint64_t, 256> m_firstOffset{};
    std::array<std::uint64_t, 256> m_firstPageStart{};
    // Where the page that the current piece starts on began.
    std::uint64_t m_pageStart = 0;
    bool m_started = false;
    // The form feed at the previous piece's edge: where it lies and where its page began.
    std::uint64_t m_formFeedEdgeOffset = 0;
    std::uint64_t m_formFeedEdgeStart = 0;
    // Bytes whose first page is known, and bytes that need none (line ends).
    std::array<bool, 256> m_placed{};
    std::uint64_t m_finalFormFeeds = 0;
    // A form feed was the last byte of the previous piece: whether it ends
    // its line is for the next byte to say. Its page, or 0.
    std::uint64_t m_formFeedAtEdge = 0;
    std::unique_ptr<TSequenceCounter> m_sequences;
    TPageRule m_rule;
    // The previous piece ended with a line end, or there was none: a form
    // feed first in this piece starts its line.
    bool m_atLineStart = true;
};
