#pragma once

#include "byteinventory.h"
#include "controlsequences.h"
#include "pagerule.h"

#include <cstdint>
#include <string>
#include <unordered_map>

// Counts, beside the inventory, the bytes of a text that lie inside control
// sequences, and the sequences themselves by key, as the text's pieces are
// counted. A byte is counted here only when the inventory counts it: line
// ends and the form feeds that the page rule hides (under the default rule
// those that end their line) are not, inside a sequence's data as
// elsewhere.
class TSequenceCounter : private TSequenceTokenizer::TSink {
public:
    // Keys kept apart at most; sequences of further keys are counted under "…".
    static constexpr std::size_t kKeyLimit = 10000;

    explicit TSequenceCounter(TSequenceSet set, TPageRule rule = {});

    // Before the first piece: the rule the pages break by.
    void SetRule(TPageRule rule) { m_rule = rule; }

    void Add(const TInventoryCounter::TPiece& piece);
    // The text has ended with the last piece added.
    void End();
    // Sets the inventory's inSequences and sequences.
    void CopyTo(TByteInventory& inventory) const;

private:
    void Ended(const TSequenceTokenizer& tokenizer, std::uint64_t start, std::uint64_t end) override;
    // Counts the bytes [from, to) of the piece being added.
    void CountInside(std::uint64_t from, std::uint64_t to);
    // Takes back, among the bytes [first, last) of the piece, the form feeds
    // that the rule hides, under a rule other than the default.
    void TakeBackRuled(std::size_t first, std::size_t last);
    // A page starts at `offset`: kept when it starts inside a sequence.
    void NotePageStart(std::uint64_t offset);
    std::uint64_t PageAt(std::uint64_t offset) const;

    TSequenceTokenizer m_tokenizer;
    std::array<std::uint64_t, 256> m_inside{};
    std::unordered_map<std::string, TSequenceTally> m_tallies;
    TSequenceTally m_others{"…", 0, 0};
    TSequenceTally* m_lastTally = nullptr; // the kind of the sequence before
    const TInventoryCounter::TPiece* m_piece = nullptr; // the piece being added
    std::uint64_t m_textEnd = 0;
    // The page of the sequence still open at the end of the last piece.
    std::uint64_t m_openPage = 0;
    std::vector<TSequenceCarry> m_carries;
    // A form feed inside a sequence was the last byte of the last piece:
    // whether it ends its line (and is not counted) is the next byte's to say.
    bool m_formFeedAtEdge = false;
    TPageRule m_rule;
    // The last piece ended with a line end, or there was none: a form feed
    // first in this piece starts its line.
    bool m_atLineStart = true;
};
