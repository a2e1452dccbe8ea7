#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

// The layout of a coverage record, as the cache keeps it on disk and a
// coverage found there is read in place (TByteCounts, TFirstOccurrences):
//
//   "STCOVER\n", version (4 bytes), the identity (7 x 8 bytes), the bytes
//   held (a 256-bit set, 4 x 8 bytes), the width W of the numbers (1, 2, 4
//   or 8 bytes, the smallest that holds them all); for each byte held, in
//   byte order, its count, page, line and column (4 x W bytes); for each, the
//   offset of its context (2 bytes) and the lengths of the text before and
//   after it (1 byte each); the context bytes; a checksum of all before it
//   (8 bytes). Little-endian throughout. The number of bytes held (2 bytes)
//   follows the set, so that a byte's context is found without counting.
//
// That is the record of the default reading (a form feed at a line's end,
// no control sequences). The record of any other reading has a version of
// its own, kReadingVersion, and the same layout up to the context bytes;
// then its page rule and its sequences (1 byte each), and, with sequences,
// for each byte held, how many of its occurrences lie inside them (W bytes
// each); then the checksum.
namespace CoverageRecord {

constexpr std::uint32_t kVersion = 4; // 2: every number 8 bytes, read by copying
constexpr std::uint32_t kReadingVersion = 5;
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kIdentityAt = 12;
constexpr std::size_t kHeldAt = kIdentityAt + 7 * 8;
constexpr std::size_t kHeldCountAt = kHeldAt + 4 * 8;
constexpr std::size_t kWidthAt = kHeldCountAt + 2;
constexpr std::size_t kNumbersAt = kWidthAt + 1;
constexpr std::size_t kChecksumSize = 8;

inline std::uint64_t Get(const char* at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
    return value;
}

// The bits set in `v`, without a call (the baseline x86-64 has no instruction for it).
inline unsigned Bits(std::uint64_t v)
{
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((v * 0x0101010101010101ull) >> 56);
}

// The record's set of bytes held, and the rank of a byte in it.
struct THeld {
    std::array<std::uint64_t, 4> bits{};
    bool Has(unsigned char byte) const { return (bits[byte >> 6] >> (byte & 63)) & 1; }
    unsigned Rank(unsigned char byte) const
    {
        unsigned rank = 0;
        for (unsigned w = 0; w < (byte >> 6u); ++w)
            rank += Bits(bits[w]);
        const std::uint64_t below = (std::uint64_t{1} << (byte & 63)) - 1;
        return rank + Bits(bits[byte >> 6] & below);
    }
    unsigned Count() const { return Bits(bits[0]) + Bits(bits[1]) + Bits(bits[2]) + Bits(bits[3]); }
};

inline THeld HeldOf(const char* record)
{
    THeld held;
    for (std::size_t w = 0; w < 4; ++w)
        held.bits[w] = Get(record + kHeldAt + 8 * w, 8);
    return held;
}

inline std::size_t WidthOf(const char* record) { return static_cast<unsigned char>(record[kWidthAt]); }
inline unsigned HeldCountOf(const char* record) { return static_cast<unsigned>(Get(record + kHeldCountAt, 2)); }

// Field 0..3 (count, page, line, column) of the byte of rank `rank`.
inline std::uint64_t Number(const char* record, unsigned rank, unsigned field)
{
    const std::size_t width = WidthOf(record);
    return Get(record + kNumbersAt + (4 * std::size_t{rank} + field) * width, width);
}

// The context of the byte of rank `rank` among `held`.
inline void Context(const char* record, unsigned held, unsigned rank, std::string_view& before, std::string_view& after)
{
    const std::size_t width = WidthOf(record);
    const char* entries = record + kNumbersAt + 4 * std::size_t{held} * width;
    const char* text = entries + 4 * std::size_t{held};
    const char* slot = entries + 4 * std::size_t{rank};
    const std::size_t at = Get(slot, 2);
    const std::size_t nBefore = static_cast<unsigned char>(slot[2]);
    const std::size_t nAfter = static_cast<unsigned char>(slot[3]);
    before = std::string_view(text + at, nBefore);
    after = std::string_view(text + at + nBefore, nAfter);
}

} // namespace CoverageRecord
