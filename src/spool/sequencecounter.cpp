#include "sequencecounter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned char kFormFeed = 0x0C;

bool EndsLine(unsigned char byte) { return byte == '\r' || byte == '\n'; }

} // namespace

TSequenceCounter::TSequenceCounter(TSequenceSet set, TPageRule rule) : m_tokenizer(set), m_rule(rule) {}

std::uint64_t TSequenceCounter::PageAt(std::uint64_t offset) const
{
    // A page that ends at or before the byte lies before it.
    const auto& ends = *m_piece->pageEnds;
    return m_piece->firstPage +
           static_cast<std::uint64_t>(std::upper_bound(ends.begin(), ends.end(), offset) - ends.begin());
}

void TSequenceCounter::Add(const TInventoryCounter::TPiece& piece)
{
    m_piece = &piece;
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.bytes);
    if (m_formFeedAtEdge && piece.count) {
        if (!EndsLine(bytes[0]))
            ++m_inside[kFormFeed];
        m_formFeedAtEdge = false;
    }
    // Fed up to each page end in turn, to know where each page starts.
    const std::uint64_t end = piece.offset + piece.count;
    std::uint64_t at = piece.offset;
    for (const std::uint64_t pageEnd : *piece.pageEnds) {
        // A page may end right where the piece starts.
        if (pageEnd < at || pageEnd > end)
            continue;
        m_tokenizer.Feed(piece.bytes + (at - piece.offset), static_cast<std::size_t>(pageEnd - at), at, *this);
        at = pageEnd;
        NotePageStart(pageEnd);
    }
    m_tokenizer.Feed(piece.bytes + (at - piece.offset), static_cast<std::size_t>(end - at), at, *this);
    if (m_tokenizer.InSequence()) {
        const std::uint64_t start = m_tokenizer.Start();
        if (start >= piece.offset)
            m_openPage = PageAt(start);
        CountInside(std::max(start, piece.offset), end);
    }
    m_textEnd = end;
    if (piece.count)
        m_atLineStart = EndsLine(bytes[piece.count - 1]);
    m_piece = nullptr;
}

void TSequenceCounter::NotePageStart(std::uint64_t offset)
{
    if (!m_tokenizer.InSequence())
        return;
    // Pages that start inside the same data share its state.
    if (!m_carries.empty()) {
        const TSequenceTokenizer& last = m_carries.back().state;
        if (m_tokenizer.InData() && last.InData() && last.Start() == m_tokenizer.Start() &&
            last.DataEnd() == m_tokenizer.DataEnd())
            return;
    }
    m_carries.push_back({offset, m_tokenizer});
}

void TSequenceCounter::End()
{
    m_tokenizer.Finish(m_textEnd, *this);
    m_formFeedAtEdge = false; // the text's last byte ends its line
}

void TSequenceCounter::Ended(const TSequenceTokenizer& tokenizer, std::uint64_t start, std::uint64_t end)
{
    std::uint64_t page = m_openPage;
    if (m_piece) {
        if (start >= m_piece->offset)
            page = PageAt(start);
        CountInside(std::max(start, m_piece->offset), end);
    }
    // Sequences of one kind often follow each other (raster rows): the
    // kind before is tried first.
    TSequenceTally* tally = m_lastTally;
    if (!tally || tally->key != tokenizer.Key()) {
        auto found = m_tallies.find(tokenizer.Key());
        if (found != m_tallies.end())
            tally = &found->second;
        else if (m_tallies.size() < kKeyLimit)
            tally = &m_tallies.emplace(tokenizer.Key(), TSequenceTally{tokenizer.Key(), 0, page}).first->second;
        else
            tally = &m_others;
        m_lastTally = tally;
    }
    if (!tally->count)
        tally->firstPage = page;
    ++tally->count;
}

void TSequenceCounter::CountInside(std::uint64_t from, std::uint64_t to)
{
    if (from >= to)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_piece->bytes);
    const std::size_t first = static_cast<std::size_t>(from - m_piece->offset);
    const std::size_t last = static_cast<std::size_t>(to - m_piece->offset);
    // Every byte, line ends too (left out in CopyTo); then the form feeds
    // that the rule hides are taken back: under the default rule those
    // that end their line.
    for (std::size_t i = first; i < last; ++i)
        ++m_inside[bytes[i]];
    if (!m_rule.IsDefault()) {
        TakeBackRuled(first, last);
        return;
    }
    const unsigned char* end = bytes + last;
    for (const unsigned char* at = bytes + first;
         (at = static_cast<const unsigned char*>(std::memchr(at, kFormFeed, static_cast<std::size_t>(end - at))));
         ++at) {
        const auto i = static_cast<std::size_t>(at - bytes);
        if (i + 1 == m_piece->count) {
            --m_inside[kFormFeed]; // counted back if the next piece goes on with its line
            m_formFeedAtEdge = true;
        } else if (EndsLine(bytes[i + 1])) {
            --m_inside[kFormFeed];
        }
    }
}

void TSequenceCounter::TakeBackRuled(std::size_t first, std::size_t last)
{
    const TPageBreak kind = m_rule.Kind();
    if (kind == TPageBreak::Asa)
        return; // nothing hidden
    // "Start" hides a form feed that begins its line; "Any" one that begins
    // or ends it (a line of a lone form feed begins its page, and that one
    // byte is hidden once).
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_piece->bytes);
    const unsigned char* end = bytes + last;
    for (const unsigned char* at = bytes + first;
         (at = static_cast<const unsigned char*>(std::memchr(at, kFormFeed, static_cast<std::size_t>(end - at))));
         ++at) {
        const auto i = static_cast<std::size_t>(at - bytes);
        const bool atStart = i == 0 ? m_atLineStart : EndsLine(bytes[i - 1]);
        if (atStart) {
            --m_inside[kFormFeed];
            continue;
        }
        if (kind != TPageBreak::Any)
            continue;
        if (i + 1 == m_piece->count) {
            --m_inside[kFormFeed]; // counted back if the next piece goes on with its line
            m_formFeedAtEdge = true;
        } else if (EndsLine(bytes[i + 1])) {
            --m_inside[kFormFeed];
        }
    }
}

void TSequenceCounter::CopyTo(TByteInventory& inventory) const
{
    inventory.inSequences = m_inside;
    inventory.inSequences['\r'] = 0;
    inventory.inSequences['\n'] = 0;
    auto tallies = std::make_shared<std::vector<TSequenceTally>>();
    tallies->reserve(m_tallies.size() + 1);
    for (const auto& [key, tally] : m_tallies)
        tallies->push_back(tally);
    if (m_others.count)
        tallies->push_back(m_others);
    std::sort(tallies->begin(), tallies->end(),
              [](const TSequenceTally& a, const TSequenceTally& b) { return a.key < b.key; });
    inventory.sequences = std::move(tallies);
    inventory.sequenceCarries = std::make_shared<const std::vector<TSequenceCarry>>(m_carries);
    inventory.sequencesScannedTo = m_textEnd;
}
