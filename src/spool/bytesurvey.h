#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A quick look at a piece of text before its bytes are counted, for what
// needs a closer look: a byte not placed yet (its first page unknown), a
// form feed that may lie inside its line (not followed by CR or LF in the
// piece; one that is the piece's last byte counts as such).
struct TSurvey {
    bool unplaced = false;
    bool innerFormFeed = false;

    bool operator==(const TSurvey&) const = default;
};

using TPlacedBytes = std::array<bool, 256>;

// The ways the look can be taken: byte by byte, 32 bytes or 64 at a time.
enum class TSurveyPath { Plain, Avx2, Avx512 };

// Whether this processor has what `path` needs.
bool SurveyPathAvailable(TSurveyPath path);

// With the fastest path this processor has.
TSurvey SurveyBytes(const unsigned char* bytes, std::size_t count, const TPlacedBytes& placed);
// With `path`, which must be available.
TSurvey SurveyBytesWith(TSurveyPath path, const unsigned char* bytes, std::size_t count, const TPlacedBytes& placed);

// Where the first byte not placed lies among `count` bytes; `count` when
// every one is placed.
std::size_t FirstUnplaced(const unsigned char* bytes, std::size_t count, const TPlacedBytes& placed);
std::size_t FirstUnplacedWith(TSurveyPath path, const unsigned char* bytes, std::size_t count,
                              const TPlacedBytes& placed);

// The first form feed or NUL among `count` bytes: its index, or `count`
// when there is neither.
std::size_t FindFormFeedOrNul(const char* bytes, std::size_t count);
std::size_t FindFormFeedOrNulWith(TSurveyPath path, const char* bytes, std::size_t count);

// Counters of the bytes of a text taken two at a time, each pair of
// neighbours in one counter: of every 8 bytes from the text's start,
// bytes 0-1 and 4-5 go to `even`, bytes 2-3 and 6-7 to `odd` (a pair's
// first byte the low 8 bits of its counter's index, the second the high
// 8); the bytes after the last whole 8 go one at a time to `single`.
struct TPairCounters {
    std::uint32_t* even = nullptr;   // 65536 counters
    std::uint32_t* odd = nullptr;    // 65536
    std::uint32_t* single = nullptr; // 256
};

// The look and the count in one pass over the bytes, while they are in
// the processor's registers: the count costs the look nothing.
TSurvey SurveyAndCount(const unsigned char* bytes, std::size_t count, const TPlacedBytes& placed,
                       const TPairCounters& counters);
TSurvey SurveyAndCountWith(TSurveyPath path, const unsigned char* bytes, std::size_t count,
                           const TPlacedBytes& placed, const TPairCounters& counters);
