#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The bytes that stop a line (CR, LF and NUL), found 64 at a time: bit i of
// each mask stands for byte i of the 64 bytes at p.
struct TStopMasks {
    std::uint64_t cr;
    std::uint64_t stop; // CR, LF or NUL
    bool anyNul;
};

// The masks of `count` bytes at p (64 at most), byte by byte.
inline TStopMasks ByteMasks(const char* p, std::size_t count)
{
    TStopMasks m{0, 0, false};
    for (std::size_t i = 0; i < count; ++i) {
        const char c = p[i];
        m.cr |= std::uint64_t{c == '\r'} << i;
        m.stop |= std::uint64_t{c == '\r' || c == '\n' || c == '\0'} << i;
        m.anyNul = m.anyNul || c == '\0';
    }
    return m;
}

// The masks of the 64 bytes at p.
#if defined(__SSE2__)
inline TStopMasks BlockMasks(const char* p)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    TStopMasks m{0, 0, false};
    __m128i nul = zero;
    for (int k = 0; k < 4; ++k) {
        __m128i v;
        std::memcpy(&v, p + 16 * k, sizeof v);
        const __m128i isCr = _mm_cmpeq_epi8(v, cr);
        const __m128i isNul = _mm_cmpeq_epi8(v, zero);
        const __m128i isStop = _mm_or_si128(_mm_or_si128(isCr, _mm_cmpeq_epi8(v, lf)), isNul);
        nul = _mm_or_si128(nul, isNul);
        m.cr |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(isCr))} << (16 * k);
        m.stop |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(isStop))} << (16 * k);
    }
    m.anyNul = _mm_movemask_epi8(nul) != 0;
    return m;
}
#else
inline TStopMasks BlockMasks(const char* p) { return ByteMasks(p, 64); }
#endif
