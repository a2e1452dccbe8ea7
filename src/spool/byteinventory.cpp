#include "byteinventory.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kFormFeed = 0x0C;

bool EndsLine(unsigned char byte) { return byte == '\r' || byte == '\n'; }

// The bytes of `count` at `bytes`, counted into eight tables so that
// neighbouring equal bytes do not wait on one another's counter.
void Histogram(const unsigned char* bytes, std::size_t count, std::uint32_t (&tables)[8][256])
{
    std::memset(tables, 0, sizeof tables);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes + i, sizeof w);
        ++tables[0][w & 0xFF];
        ++tables[1][(w >> 8) & 0xFF];
        ++tables[2][(w >> 16) & 0xFF];
        ++tables[3][(w >> 24) & 0xFF];
        ++tables[4][(w >> 32) & 0xFF];
        ++tables[5][(w >> 40) & 0xFF];
        ++tables[6][(w >> 48) & 0xFF];
        ++tables[7][w >> 56];
    }
    for (; i < count; ++i)
        ++tables[0][bytes[i]];
}

} // namespace

std::uint64_t TInventoryCounter::PageAt(const TPiece& piece, std::uint64_t offset)
{
    // A page that ends at or before the byte lies before it.
    const auto& ends = *piece.pageEnds;
    return piece.firstPage + static_cast<std::uint64_t>(std::upper_bound(ends.begin(), ends.end(), offset) - ends.begin());
}

void TInventoryCounter::Add(const TPiece& piece)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.bytes);
    if (m_formFeedAtEdge) {
        // The form feed ended its line unless a byte of the same line follows.
        if (piece.count && !EndsLine(bytes[0]) && !m_firstPage[kFormFeed])
            m_firstPage[kFormFeed] = m_formFeedAtEdge;
        if (piece.count)
            m_formFeedAtEdge = 0;
    }
    if (!piece.count)
        return;
    alignas(64) std::uint32_t tables[8][256];
    Histogram(bytes, piece.count, tables);
    for (int b = 0; b < 256; ++b) {
        const std::uint64_t n = std::uint64_t{tables[0][b]} + tables[1][b] + tables[2][b] + tables[3][b] +
                                tables[4][b] + tables[5][b] + tables[6][b] + tables[7][b];
        if (!n)
            continue;
        m_count[b] += n;
        if (m_firstPage[b] || EndsLine(static_cast<unsigned char>(b)))
            continue;
        if (b == kFormFeed) {
            FindFirstFormFeed(piece);
            continue;
        }
        // The first piece that holds a byte holds its first page.
        const auto* at = static_cast<const unsigned char*>(std::memchr(bytes, b, piece.count));
        m_firstPage[b] = PageAt(piece, piece.offset + static_cast<std::uint64_t>(at - bytes));
    }
}

void TInventoryCounter::FindFirstFormFeed(const TPiece& piece)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.bytes);
    const unsigned char* end = bytes + piece.count;
    for (const unsigned char* at = bytes;
         (at = static_cast<const unsigned char*>(std::memchr(at, kFormFeed, static_cast<std::size_t>(end - at))));
         ++at) {
        const std::uint64_t page = PageAt(piece, piece.offset + static_cast<std::uint64_t>(at - bytes));
        if (at + 1 == end) {
            m_formFeedAtEdge = page;
            return;
        }
        if (!EndsLine(at[1])) {
            m_firstPage[kFormFeed] = page;
            return;
        }
    }
}

void TInventoryCounter::End() { m_formFeedAtEdge = 0; }

void TInventoryCounter::CopyTo(TByteInventory& inventory) const
{
    inventory.count = m_count;
    inventory.firstPage = m_firstPage;
    inventory.count['\r'] = 0;
    inventory.count['\n'] = 0;
    inventory.count[kFormFeed] -= std::min(m_finalFormFeeds, inventory.count[kFormFeed]);
}
