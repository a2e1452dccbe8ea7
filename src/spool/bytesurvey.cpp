/*
 * Goes through a run of bytes at the widest vector width the processor has, to tell whether some
 * byte value is not yet marked in a table and whether some form feed is not followed by a line
 * end; the same pass can count the bytes in pairs. Two further searches find the first unmarked
 * byte and the first form feed or NUL. Each entry point picks its path once and hands on to its
 * twin that takes the path as an argument. The vector loops do whole blocks and leave the tail to
 * the plain loops, so the answers do not depend on the path.
 */
#include "bytesurvey.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr unsigned char kFormFeed = 0x0C;

// A form feed before either of these ends its line; CR alone is enough, so CR LF needs no further
// look.
bool EndsLine(unsigned char byte) { return byte == '\r' || byte == '\n'; }

// The 8 bytes at `bytes` into the pair counters.
inline void CountWord(const unsigned char* bytes, const TPairCounters& counters)
{
    // Two loads of 4 bytes take fewer shifts and masks than one of 8.
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, bytes, sizeof low);
    std::memcpy(&high, bytes + 4, sizeof high);
    // Neighbouring pairs go to alternate tables, so a run of equal bytes does not raise the same
    // counter twice in a row. Each index holds two bytes, on a little-endian machine the earlier
    // one in its low half: 0x41 then 0x42 raises entry 0x4241.
    ++counters.even[low & 0xFFFF];
    ++counters.odd[low >> 16];
    ++counters.even[high & 0xFFFF];
    ++counters.odd[high >> 16];
}

// Counts bytes that start a whole number of words after the text's start.
void CountPlain(const unsigned char* bytes, std::size_t count, const TPairCounters& counters)
{
    // Each byte is counted once, in a pair or singly: 21 bytes make two words, 8 pairs in all, and
    // 5 single counts. A byte's total therefore needs all three tables, with both halves of each
    // pair index.
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        CountWord(bytes + i, counters);
    for (; i < count; ++i)
        ++counters.single[bytes[i]];
}

// The reference for what the vector versions must answer; they also use it for their tails.
TSurvey SurveyPlain(const unsigned char* bytes, std::size_t count, const TPlacedBytes& placed)
{
    TSurvey survey;
    for (std::size_t i = 0; i < count; ++i) {
        survey.unplaced |= !placed[bytes[i]];
        // A form feed at the very end counts as inner, since the byte that would settle it lies
        // outside the range. "A\f\n" gives false, "A\fB" and "A\f" give true. A caller that knows
        // the next byte has to decide that last case itself.
        survey.innerFormFeed |= bytes[i] == kFormFeed && (i + 1 == count || !EndsLine(bytes[i + 1]));
    }
    return survey;
}

#if defined(__x86_64__)
// 32 bytes at a time. A byte's low nibble picks a row of 16 bits, one per
// high nibble, from two 16-entry tables; its high nibble picks the bit.
template <bool kCount>
__attribute__((target("avx2"))) TSurvey SurveyAvx2(const unsigned char* bytes, std::size_t count,
                                                   const TPlacedBytes& placed, const TPairCounters& counters)
{
    alignas(32) unsigned char lowHalf[32] = {};  // high nibbles 0-7, by low nibble
    alignas(32) unsigned char highHalf[32] = {}; // high nibbles 8-15
    for (int b = 0; b < 256; ++b) {
        if (!placed[static_cast<std::size_t>(b)])
            continue;
        unsigned char* rows = b < 0x80 ? lowHalf : highHalf;
        // Byte 0x41 sets bit 4 of lowHalf[1]; byte 0xC5 sets bit 12 & 7 = 4 of highHalf[5].
        rows[b & 15] |= static_cast<unsigned char>(1 << ((b >> 4) & 7));
        // The shuffle looks up each 16-byte lane separately, so both lanes need the same table.
        rows[(b & 15) + 16] = rows[b & 15];
    }
    alignas(32) static constexpr unsigned char kBit[32] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128,
                                                           1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const __m256i lowRows = _mm256_load_si256(reinterpret_cast<const __m256i*>(lowHalf));
    const __m256i highRows = _mm256_load_si256(reinterpret_cast<const __m256i*>(highHalf));
    const __m256i bits = _mm256_load_si256(reinterpret_cast<const __m256i*>(kBit));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i seven = _mm256_set1_epi8(7);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i formFeed = _mm256_set1_epi8(static_cast<char>(kFormFeed));
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    __m256i missing = zero;
    __m256i inner = zero;
    // 65 bytes make two blocks and leave 1 byte; 64 make only one block and leave 32, because a
    // second would read byte 64 as its last `next`.
    std::size_t i = 0;
    // Each block looks one byte past itself, so the last byte is left to the plain loop.
    for (; i + 33 <= count; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 1));
        const __m256i low = _mm256_and_si256(x, nibble);
        // The shift works on 16-bit units and pulls in bits of the neighbouring byte; the mask
        // drops them.
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
        // Both halves are looked up by low nibble, and a high nibble above 7 takes the row from
        // highRows.
        const __m256i row = _mm256_blendv_epi8(_mm256_shuffle_epi8(lowRows, low), _mm256_shuffle_epi8(highRows, low),
                                               _mm256_cmpgt_epi8(high, seven));
        const __m256i bit = _mm256_shuffle_epi8(bits, high);
        // A zero here means the byte's bit is not set in its row, so the byte is unplaced. Hits
        // are only gathered, and tested once after the loop, which keeps branches out of it.
        missing = _mm256_or_si256(missing, _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), zero));
        const __m256i lineEnd = _mm256_or_si256(_mm256_cmpeq_epi8(next, cr), _mm256_cmpeq_epi8(next, lf));
        // andnot inverts its first operand: a form feed and not a line end after it.
        inner = _mm256_or_si256(inner, _mm256_andnot_si256(lineEnd, _mm256_cmpeq_epi8(x, formFeed)));
        if constexpr (kCount) {
            for (std::size_t w = 0; w < 32; w += 8)
                CountWord(bytes + i + w, counters);
        }
    }
    // Blocks are multiples of 8 bytes, so the tail starts on a word boundary as CountPlain
    // expects. The counting and the survey below each go over the same tail, of 32 bytes at most.
    if constexpr (kCount)
        CountPlain(bytes + i, count - i, counters);
    TSurvey survey = SurveyPlain(bytes + i, count - i, placed);
    // testz gives 1 when the register is all zero, hence the negation.
    survey.unplaced |= !_mm256_testz_si256(missing, missing);
    survey.innerFormFeed |= !_mm256_testz_si256(inner, inner);
    return survey;
}

// 64 bytes at a time: the 256 answers are four registers of 64 bytes, and
// a byte's own value picks its answer from them, its top bit choosing the
// pair of registers.
template <bool kCount>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) TSurvey SurveyAvx512(const unsigned char* bytes,
                                                                            std::size_t count,
                                                                            const TPlacedBytes& placed,
                                                                            const TPairCounters& counters)
{
    // Holds the reverse of `placed`, so that OR-ing the answers together leaves something set as
    // soon as one byte is unplaced.
    alignas(64) unsigned char missingOf[256];
    for (std::size_t b = 0; b < 256; ++b)
        missingOf[b] = placed[b] ? 0 : 0xFF;
    const __m512i quarter0 = _mm512_load_si512(missingOf);
    const __m512i quarter1 = _mm512_load_si512(missingOf + 64);
    const __m512i quarter2 = _mm512_load_si512(missingOf + 128);
    const __m512i quarter3 = _mm512_load_si512(missingOf + 192);
    const __m512i formFeed = _mm512_set1_epi8(static_cast<char>(kFormFeed));
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i lf = _mm512_set1_epi8('\n');
    __m512i missing = _mm512_setzero_si512();
    __mmask64 inner = 0;
    std::size_t i = 0;
    // As above, the last byte is left to the plain loop.
    for (; i + 65 <= count; i += 64) {
        const __m512i x = _mm512_loadu_si512(bytes + i);
        const __m512i next = _mm512_loadu_si512(bytes + i + 1);
        // The permutation uses the low 7 bits of each byte: bit 6 chooses between the two
        // registers and the rest the entry. Both pairs are looked up and the blend keeps `high`
        // where the top bit is set. Byte 0xC5 has low bits 0x45, so it takes entry 5 of quarter3,
        // which is missingOf[197].
        const __m512i low = _mm512_permutex2var_epi8(quarter0, x, quarter1);
        const __m512i high = _mm512_permutex2var_epi8(quarter2, x, quarter3);
        missing = _mm512_or_si512(missing, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
        const __mmask64 lineEnd = _mm512_cmpeq_epi8_mask(next, cr) | _mm512_cmpeq_epi8_mask(next, lf);
        inner |= _mm512_cmpeq_epi8_mask(x, formFeed) & ~lineEnd;
        if constexpr (kCount) {
            for (std::size_t w = 0; w < 64; w += 8)
                CountWord(bytes + i + w, counters);
        }
    }
    if constexpr (kCount)
        CountPlain(bytes + i, count - i, counters);
    TSurvey survey = SurveyPlain(bytes + i, count - i, placed);
    survey.unplaced |= _mm512_test_epi8_mask(missing, missing) != 0;
    survey.innerFormFeed |= inner != 0;
    return survey;
}
#endif

// Returns `count` when every byte is placed.
std::size_t FirstUnplacedPlain(const unsigned char* bytes, std::size_t count, const TPlacedBytes& placed)
{
    std::size_t i = 0;
    while (i < count && placed[bytes[i]])
        ++i;
    return i;
}

#if defined(__x86_64__)
// 64 bytes at a time, as SurveyAvx512 looks them up.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t
FirstUnplacedAvx512(const unsigned char* bytes, std::size_t count, const TPlacedBytes& placed)
{
    alignas(64) unsigned char missingOf[256];
    for (std::size_t b = 0; b < 256; ++b)
        missingOf[b] = placed[b] ? 0 : 0xFF;
    const __m512i quarter0 = _mm512_load_si512(missingOf);
    const __m512i quarter1 = _mm512_load_si512(missingOf + 64);
    const __m512i quarter2 = _mm512_load_si512(missingOf + 128);
    const __m512i quarter3 = _mm512_load_si512(missingOf + 192);
    std::size_t i = 0;
    // Whole blocks of 64 suffice here, without the extra byte of the surveys, as no byte depends
    // on the next.
    for (; i + 64 <= count; i += 64) {
        const __m512i x = _mm512_loadu_si512(bytes + i);
        const __m512i low = _mm512_permutex2var_epi8(quarter0, x, quarter1);
        const __m512i high = _mm512_permutex2var_epi8(quarter2, x, quarter3);
        const __m512i answer = _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
        const __mmask64 missing = _mm512_test_epi8_mask(answer, answer);
        // Bit k stands for byte k, so the lowest set bit is the first unplaced byte of the block.
        if (missing)
            return i + static_cast<std::size_t>(__builtin_ctzll(missing));
    }
    // With nothing found in the tail this adds up to `count`, the same answer as the plain
    // version.
    return i + FirstUnplacedPlain(bytes + i, count - i, placed);
}
#endif

std::size_t FindFormFeedOrNulPlain(const char* bytes, std::size_t count)
{
    std::size_t i = 0;
    while (i < count && bytes[i] != '\f' && bytes[i] != '\0')
        ++i;
    return i;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) std::size_t FindFormFeedOrNulAvx2(const char* bytes, std::size_t count)
{
    const __m256i formFeed = _mm256_set1_epi8('\f');
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        // Unsigned, because a hit in the 32nd byte sets the top bit of the mask.
        const auto found = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(x, formFeed), _mm256_cmpeq_epi8(x, zero))));
        if (found)
            return i + static_cast<std::size_t>(__builtin_ctz(found));
    }
    return i + FindFormFeedOrNulPlain(bytes + i, count - i);
}

__attribute__((target("avx512f,avx512bw"))) std::size_t FindFormFeedOrNulAvx512(const char* bytes, std::size_t count)
{
    const __m512i formFeed = _mm512_set1_epi8('\f');
    std::size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i x = _mm512_loadu_si512(bytes + i);
        // testn of a register with itself sets a bit for each zero byte, which finds the NULs
        // without a comparison.
        const __mmask64 found = _mm512_cmpeq_epi8_mask(x, formFeed) | _mm512_testn_epi8_mask(x, x);
        if (found)
            return i + static_cast<std::size_t>(__builtin_ctzll(found));
    }
    return i + FindFormFeedOrNulPlain(bytes + i, count - i);
}
#endif

// Tries the widest path first; Plain needs no support from the processor and is the fallback.
TSurveyPath FastestPath()
{
    for (const TSurveyPath path : {TSurveyPath::Avx512, TSurveyPath::Avx2}) {
        if (SurveyPathAvailable(path))
            return path;
    }
    return TSurveyPath::Plain;
}

} // namespace

bool SurveyPathAvailable(TSurveyPath path)
{
    switch (path) {
    case TSurveyPath::Plain:
        return true;
#if defined(__x86_64__)
    case TSurveyPath::Avx2:
        return __builtin_cpu_supports("avx2");
    case TSurveyPath::Avx512:
        // The functions behind this path are built for these instructions and would stop the
        // program with an illegal instruction where they are lacking.
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
#else
    case TSurveyPath::Avx2:
    case TSurveyPath::Avx512:
        return false;
#endif
    }
    return false;
}

// The path is not checked here: on x86-64 the caller must pass one for which SurveyPathAvailable
// holds. On other processors the vector paths fall back to the plain loop.
TSurvey SurveyBytesWith(TSurveyPath path, const unsigned char* bytes, std::size_t count, const TPlacedBytes& placed)
{
    switch (path) {
    case TSurveyPath::Plain:
        break;
#if defined(__x86_64__)
    case TSurveyPath::Avx2:
        // Without counting the counters are never touched, so an empty set will do.
        return SurveyAvx2<false>(bytes, count, placed, {});
    case TSurveyPath::Avx512:
        return SurveyAvx512<false>(bytes, count, placed, {});
#else
    case TSurveyPath::Avx2:
    case TSurveyPath::Avx512:
        break;
#endif
    }
    return SurveyPlain(bytes, count, placed);
}

TSurvey SurveyBytes(const unsigned char* bytes, std::size_t count, const TPlacedBytes& placed)
{
    // Found on the first call and kept; the initialisation of a local static is thread-safe, so
    // calls may come from several threads at once.
    static const TSurveyPath fastest = FastestPath();
    return SurveyBytesWith(fastest, bytes, count, placed);
}

TSurvey SurveyAndCountWith(TSurveyPath path, const unsigned char* bytes, std::size_t count,
                           const TPlacedBytes& placed, const TPairCounters& counters)
{
    switch (path) {
    case TSurveyPath::Plain:
        break;
#if defined(__x86_64__)
    case TSurveyPath::Avx2:
        return SurveyAvx2<true>(bytes, count, placed, counters);
    case TSurveyPath::Avx512:
        return SurveyAvx512<true>(bytes, count, placed, counters);
#else
    case TSurveyPath::Avx2:
    case TSurveyPath::Avx512:
        break;
#endif
    }
    // Two passes over the bytes here, where the vector paths count and survey block by block in
    // one.
    CountPlain(bytes, count, counters);
    return SurveyPlain(bytes, count, placed);
}

TSurvey SurveyAndCount(const unsigned char* bytes, std::size_t count, const TPlacedBytes& placed,
                       const TPairCounters& counters)
{
    static const TSurveyPath fastest = FastestPath();
    return SurveyAndCountWith(fastest, bytes, count, placed, counters);
}

std::size_t FirstUnplacedWith(TSurveyPath path, const unsigned char* bytes, std::size_t count,
                              const TPlacedBytes& placed)
{
#if defined(__x86_64__)
    // Avx2 has no version of its own for this search and takes the plain loop.
    if (path == TSurveyPath::Avx512)
        return FirstUnplacedAvx512(bytes, count, placed);
#endif
    return FirstUnplacedPlain(bytes, count, placed);
}

std::size_t FirstUnplaced(const unsigned char* bytes, std::size_t count, const TPlacedBytes& placed)
{
    static const TSurveyPath fastest = FastestPath();
    return FirstUnplacedWith(fastest, bytes, count, placed);
}

std::size_t FindFormFeedOrNulWith(TSurveyPath path, const char* bytes, std::size_t count)
{
    switch (path) {
    case TSurveyPath::Plain:
        break;
#if defined(__x86_64__)
    case TSurveyPath::Avx2:
        return FindFormFeedOrNulAvx2(bytes, count);
    case TSurveyPath::Avx512:
        return FindFormFeedOrNulAvx512(bytes, count);
#else
    case TSurveyPath::Avx2:
    case TSurveyPath::Avx512:
        break;
#endif
    }
    return FindFormFeedOrNulPlain(bytes, count);
}

// Returns `count` when neither byte occurs, whichever path runs, so the result must be compared
// with `count` before it is used as an index.
std::size_t FindFormFeedOrNul(const char* bytes, std::size_t count)
{
    static const TSurveyPath fastest = FastestPath();
    return FindFormFeedOrNulWith(fastest, bytes, count);
}
