#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// What a spool text holds, byte by byte: how many times each byte shows in
// the grid (every line's bytes but the form feed that ends a page) and the
// first page that shows it.
struct TByteInventory {
    std::array<std::uint64_t, 256> count{};
    std::array<std::uint64_t, 256> firstPage{}; // from 1; 0 for a byte that never shows
    // The whole text has been counted; until then the figures are those of
    // the text scanned so far.
    bool complete = false;

    bool Holds(unsigned char byte) const { return count[byte] != 0; }
};

// Counts the bytes of a text as the page scan goes through it, piece after
// piece in the order of the text, while each piece is still in the cache.
// The page scan says where pages end; line ends (CR, LF) are not counted,
// and a form feed that ends its line ends a page and is not counted either.
class TInventoryCounter {
public:
    // A piece of the text: its bytes up to the end of the text at most, the
    // page its first byte lies on, and the ends of the pages that ended
    // while the scan went through it, in order.
    struct TPiece {
        const char* bytes = nullptr;
        std::size_t count = 0;
        std::uint64_t offset = 0;
        std::uint64_t firstPage = 1;
        const std::vector<std::uint64_t>* pageEnds = nullptr;
    };

    void Add(const TPiece& piece);
    // A page ended with a form feed; that form feed is not shown.
    void FinalFormFeed() { ++m_finalFormFeeds; }
    // The text has ended.
    void End();

    // The figures so far.
    void CopyTo(TByteInventory& inventory) const;

private:
    // The page of the byte at `offset` of `piece`.
    static std::uint64_t PageAt(const TPiece& piece, std::uint64_t offset);
    void FindFirstFormFeed(const TPiece& piece);

    std::array<std::uint64_t, 256> m_count{};
    std::array<std::uint64_t, 256> m_firstPage{};
    std::uint64_t m_finalFormFeeds = 0;
    // A form feed was the last byte of the previous piece: whether it ends
    // its line is for the next byte to say. Its page, or 0.
    std::uint64_t m_formFeedAtEdge = 0;
};
