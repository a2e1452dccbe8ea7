#include "byteinventory.h"

#include "bytesurvey.h"
#include "controlsequences.h"
#include "sequencecounter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kFormFeed = 0x0C;

bool EndsLine(unsigned char byte) { return byte == '\r' || byte == '\n'; }

// Before a counter of the pair tables could reach 2^32, they are folded.
constexpr std::uint64_t kFoldEvery = std::uint64_t{1} << 31;

// Whether any of the 16 counters at `counters` is not 0, taken 8 bytes at a time.
bool AnyCounted(const std::uint32_t* counters)
{
    std::uint64_t words[8];
    std::memcpy(words, counters, sizeof words);
    return (words[0] | words[1] | words[2] | words[3] | words[4] | words[5] | words[6] | words[7]) != 0;
}

// Pieces shorter than this are counted a byte at a time: the pair tables
// (half a megabyte to clear, and to add up at every copy) pay only for
// themselves over a longer text, and a small spool never needs them.
constexpr std::size_t kPairsFrom = 16 * 1024;

} // namespace

struct TInventoryCounter::TPairTables {
    // A pair's first byte is its counter's low 8 bits, the second its high 8.
    alignas(64) std::uint32_t even[65536];
    alignas(64) std::uint32_t odd[65536];
    std::uint32_t single[256];
};

TSequenceTokenizer SequenceStateAt(const std::vector<TSequenceCarry>& carries, std::uint64_t offset, TSequenceSet set)
{
    const auto after = std::upper_bound(carries.begin(), carries.end(), offset,
                                        [](std::uint64_t o, const TSequenceCarry& c) { return o < c.offset; });
    if (after != carries.begin()) {
        const TSequenceCarry& carry = *(after - 1);
        if (carry.offset == offset || (carry.state.InData() && carry.state.DataEnd() > offset))
            return carry.state;
    }
    return TSequenceTokenizer(set);
}

TInventoryCounter::TInventoryCounter()
{
    m_placed['\r'] = true;
    m_placed['\n'] = true;
    m_placed[kFormFeed] = true; // looked for apart: only a form feed inside a line counts
}

TInventoryCounter::~TInventoryCounter() = default;

void TInventoryCounter::CountSequences(TSequenceSet set)
{
    m_sequences = set == TSequenceSet::None ? nullptr : std::make_unique<TSequenceCounter>(set, m_rule);
}

void TInventoryCounter::SetRule(TPageRule rule)
{
    m_rule = rule;
    if (m_sequences)
        m_sequences->SetRule(rule);
}

std::uint64_t TInventoryCounter::Place(const TPiece& piece, std::uint64_t offset, unsigned char byte)
{
    const auto& ends = *piece.pageEnds;
    const auto before = static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), offset) - ends.begin());
    const std::uint64_t page = piece.firstPage + before;
    m_firstPage[byte] = page;
    m_firstOffset[byte] = offset;
    m_firstPageStart[byte] = before ? ends[before - 1] : m_pageStart;
    return page;
}

void TInventoryCounter::Add(const TPiece& piece)
{
    if (!m_started) {
        m_started = true;
        m_pageStart = piece.offset;
    }
    // Pages that ended in this piece: the next one starts after the last.
    struct TPageStartUpdate {
        const TPiece& piece;
        std::uint64_t& start;
        ~TPageStartUpdate()
        {
            if (piece.pageEnds && !piece.pageEnds->empty())
                start = piece.pageEnds->back();
        }
    } const update{piece, m_pageStart};
    if (m_sequences)
        m_sequences->Add(piece);
    m_finalFormFeeds += piece.finalFormFeeds;
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.bytes);
    if (!m_rule.IsDefault()) {
        FindFirstShownFormFeed(piece);
    } else if (m_formFeedAtEdge) {
        // The form feed ended its line unless a byte of the same line follows.
        if (piece.count && !EndsLine(bytes[0]) && !m_firstPage[kFormFeed]) {
            m_firstPage[kFormFeed] = m_formFeedAtEdge;
            m_firstOffset[kFormFeed] = m_formFeedEdgeOffset;
            m_firstPageStart[kFormFeed] = m_formFeedEdgeStart;
        }
        if (piece.count)
            m_formFeedAtEdge = 0;
    }
    if (!piece.count)
        return;
    // A long piece is looked at and counted in one pass; a short one, and
    // all of a short text, a byte at a time.
    const bool pairs = m_pairs || piece.count >= kPairsFrom;
    if (pairs && !m_pairs)
        m_pairs = std::make_unique<TPairTables>(); // zeroed
    const TSurvey survey = pairs ? SurveyAndCount(bytes, piece.count, m_placed,
                                                  {m_pairs->even, m_pairs->odd, m_pairs->single})
                                 : SurveyBytes(bytes, piece.count, m_placed);
    if (survey.unplaced)
        NoteFirstPages(piece);
    if (m_rule.IsDefault() && survey.innerFormFeed && !m_firstPage[kFormFeed])
        FindFirstFormFeed(piece);

    if (!pairs) {
        for (std::size_t i = 0; i < piece.count; ++i)
            ++m_count[bytes[i]];
        return;
    }
    m_sinceFold += piece.count;
    if (m_sinceFold >= kFoldEvery)
        Fold();
}

void TInventoryCounter::NoteFirstPages(const TPiece& piece)
{
    // Rare: only the first pieces, and those that hold a byte never seen before.
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.bytes);
    if (piece.count < kPairsFrom) {
        // Short: a byte at a time costs less than making the vector look's
        // tables again after each new byte.
        for (std::size_t i = 0; i < piece.count; ++i) {
            const unsigned char b = bytes[i];
            if (m_placed[b])
                continue;
            m_placed[b] = true;
            Place(piece, piece.offset + i, b);
        }
        return;
    }
    for (std::size_t i = FirstUnplaced(bytes, piece.count, m_placed); i < piece.count;
         i += 1 + FirstUnplaced(bytes + i + 1, piece.count - i - 1, m_placed)) {
        const unsigned char b = bytes[i];
        m_placed[b] = true;
        Place(piece, piece.offset + i, b);
    }
}

void TInventoryCounter::FindFirstFormFeed(const TPiece& piece)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.bytes);
    const unsigned char* end = bytes + piece.count;
    for (const unsigned char* at = bytes;
         (at = static_cast<const unsigned char*>(std::memchr(at, kFormFeed, static_cast<std::size_t>(end - at))));
         ++at) {
        const std::uint64_t offset = piece.offset + static_cast<std::uint64_t>(at - bytes);
        if (at + 1 == end) {
            // Noted apart: placing it now would be undone if it ends its line.
            const std::uint64_t page = Place(piece, offset, kFormFeed);
            m_formFeedAtEdge = page;
            m_formFeedEdgeOffset = offset;
            m_formFeedEdgeStart = m_firstPageStart[kFormFeed];
            m_firstPage[kFormFeed] = 0;
            return;
        }
        if (!EndsLine(at[1])) {
            Place(piece, offset, kFormFeed);
            return;
        }
    }
}

void TInventoryCounter::End()
{
    m_formFeedAtEdge = 0;
    if (m_sequences)
        m_sequences->End();
}

void TInventoryCounter::FindFirstShownFormFeed(const TPiece& piece)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.bytes);
    const std::size_t count = piece.count;
    const TPageBreak kind = m_rule.Kind();
    if (m_formFeedAtEdge && count) {
        // Under "Any", the form feed ended its page unless a byte of its line follows.
        if (!EndsLine(bytes[0]) && !m_firstPage[kFormFeed]) {
            m_firstPage[kFormFeed] = m_formFeedAtEdge;
            m_firstOffset[kFormFeed] = m_formFeedEdgeOffset;
            m_firstPageStart[kFormFeed] = m_formFeedEdgeStart;
        }
        m_formFeedAtEdge = 0;
    }
    if (!count)
        return;
    const bool startsBreak = kind == TPageBreak::Start || kind == TPageBreak::Any;
    const unsigned char* end = bytes + count;
    for (const unsigned char* at = bytes; !m_firstPage[kFormFeed] &&
         (at = static_cast<const unsigned char*>(std::memchr(at, kFormFeed, static_cast<std::size_t>(end - at))));
         ++at) {
        const bool atStart = at == bytes ? m_atLineStart : EndsLine(at[-1]);
        if (startsBreak && atStart)
            continue; // begins its page
        const std::uint64_t offset = piece.offset + static_cast<std::uint64_t>(at - bytes);
        if (kind == TPageBreak::Any) {
            if (at + 1 == end) {
                // Noted apart: placing it now would be undone if it ends its line.
                m_formFeedAtEdge = Place(piece, offset, kFormFeed);
                m_formFeedEdgeOffset = offset;
                m_formFeedEdgeStart = m_firstPageStart[kFormFeed];
                m_firstPage[kFormFeed] = 0;
                break;
            }
            if (EndsLine(at[1]))
                continue; // ends its page
        }
        Place(piece, offset, kFormFeed);
    }
    m_atLineStart = EndsLine(bytes[count - 1]);
}


void TInventoryCounter::Fold()
{
    if (!m_pairs)
        return;
    TPairTables& pairs = *m_pairs;
    for (int p = 0; p < 65536; ++p) {
        const std::uint64_t n = std::uint64_t{pairs.even[p]} + pairs.odd[p];
        m_count[static_cast<std::size_t>(p & 0xFF)] += n;
        m_count[static_cast<std::size_t>(p >> 8)] += n;
    }
    for (int b = 0; b < 256; ++b)
        m_count[static_cast<std::size_t>(b)] += pairs.single[b];
    std::memset(m_pairs.get(), 0, sizeof(TPairTables));
    m_sinceFold = 0;
}

void TInventoryCounter::CopyTo(TByteInventory& inventory) const
{
    inventory.count = m_count;
    if (m_pairs && m_sinceFold) {
        const TPairTables& pairs = *m_pairs;
        // Row p of the tables adds to the count of its two bytes. A text
        // holds few of the pairs: a run of counters all zero is passed over
        // 16 at a time.
        for (int from = 0; from < 65536; from += 16) {
            if (!AnyCounted(pairs.even + from) && !AnyCounted(pairs.odd + from))
                continue;
            for (int p = from; p < from + 16; ++p) {
                const std::uint64_t n = std::uint64_t{pairs.even[p]} + pairs.odd[p];
                inventory.count[static_cast<std::size_t>(p & 0xFF)] += n;
                inventory.count[static_cast<std::size_t>(p >> 8)] += n;
            }
        }
        for (int b = 0; b < 256; ++b)
            inventory.count[static_cast<std::size_t>(b)] += pairs.single[b];
    }
    inventory.firstPage = m_firstPage;
    inventory.firstOffset = m_firstOffset;
    inventory.firstPageStart = m_firstPageStart;
    inventory.count['\r'] = 0;
    inventory.count['\n'] = 0;
    inventory.count[kFormFeed] -= std::min(m_finalFormFeeds, inventory.count[kFormFeed]);
    // The sequences take back the form feeds that the rule hides, as the
    // page scan does: no byte lies inside sequences more often than it shows.
    if (m_sequences)
        m_sequences->CopyTo(inventory);
}
