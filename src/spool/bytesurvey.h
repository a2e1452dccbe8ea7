#pragma once

#include <array>
#include <cstddef>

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
