#pragma once

#include "podarray.h"

#include <cstddef>
#include <cstdint>

// One line of a text: the offset of its first byte, its length, and its last
// byte (0 for an empty line), kept beside the length so that how a line ends
// can be asked of millions of lines without reading the text again.
struct TLineSpan {
    std::uint64_t pos = 0;
    std::uint64_t lenAndLast = 0;

    static constexpr int kLastShift = 56;
    static constexpr std::uint64_t kLenMask = (std::uint64_t{1} << kLastShift) - 1;

    static TLineSpan Make(std::uint64_t pos, std::uint64_t len, char last)
    {
        return {pos, len | std::uint64_t{static_cast<unsigned char>(last)} << kLastShift};
    }
    std::size_t Len() const { return static_cast<std::size_t>(lenAndLast & kLenMask); }
    char Last() const { return static_cast<char>(lenAndLast >> kLastShift); }
};

// Splits a text into lines by the text-to-lines rule (the text ends at its
// last byte or its first NUL; CR LF, a lone CR and a lone LF each end one
// line; a final line end adds no empty line), appending one span per line
// to `lines`. The text may arrive piece by piece, so that each piece is
// split while it is still in the cache: Feed says how many bytes from the
// start are in place so far, Finish where the text ends. The scan looks at
// 64 bytes at a time and costs a few instructions per line.
class TLineSplitter {
public:
    TLineSplitter(const char* text, TPodArray<TLineSpan>& lines) : m_text(text), m_lines(lines) {}

    // The first `available` bytes of the text are in place.
    void Feed(std::size_t available);
    // The text is `size` bytes long, all of them in place.
    void Finish(std::size_t size);

private:
    std::size_t ScanBlocks(std::size_t from, std::size_t blocks, TLineSpan* out);

    const char* m_text;
    TPodArray<TLineSpan>& m_lines;
    std::size_t m_scanned = 0;   // bytes looked at, a multiple of 64 until Finish
    std::size_t m_lineStart = 0; // just after the last line end seen
    bool m_afterCR = false;      // that line end was a CR: an LF right after it belongs to it
    bool m_carryCR = false;      // the last byte looked at is a CR
    bool m_ended = false;
};
