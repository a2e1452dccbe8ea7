#include "pagescanner.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::size_t FindLineStopSse2(const char* bytes, std::size_t count)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    for (; i + 32 <= count; i += 32) {
        __m128i a, b;
        std::memcpy(&a, bytes + i, sizeof a);
        std::memcpy(&b, bytes + i + 16, sizeof b);
        const __m128i sa = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, cr), _mm_cmpeq_epi8(a, lf)),
                                        _mm_cmpeq_epi8(a, zero));
        const __m128i sb = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, lf)),
                                        _mm_cmpeq_epi8(b, zero));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(sa)) |
                              static_cast<unsigned>(_mm_movemask_epi8(sb)) << 16;
        if (mask)
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    for (; i < count; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n' || c == '\0')
            return i;
    }
    return count;
}

#if defined(__x86_64__)
// 64 bytes at a time where the processor has AVX2 (nearly every one in use).
__attribute__((target("avx2"))) std::size_t FindLineStopAvx2(const char* bytes, std::size_t count)
{
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 32));
        const __m256i sa = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(a, lf)),
                                           _mm256_cmpeq_epi8(a, zero));
        const __m256i sb = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(b, cr), _mm256_cmpeq_epi8(b, lf)),
                                           _mm256_cmpeq_epi8(b, zero));
        const std::uint64_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(sa)) |
                                   static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(sb))) << 32;
        if (mask)
            return i + static_cast<std::size_t>(__builtin_ctzll(mask));
    }
    return i + FindLineStopSse2(bytes + i, count - i);
}
#endif

using TFindLineStop = std::size_t (*)(const char*, std::size_t);

TFindLineStop ChooseFindLineStop()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
        return FindLineStopAvx2;
#endif
    return FindLineStopSse2;
}

const TFindLineStop kFindLineStop = ChooseFindLineStop();

} // namespace

std::size_t FindLineStop(const char* bytes, std::size_t count) { return kFindLineStop(bytes, count); }

TPageScanner::TPageScanner(std::uint64_t offset, TPageSink onPage) : m_onPage(std::move(onPage))
{
    m_lineStart = offset;
    StartPage(offset);
}

TPageScanner::TPageScanner(const TPageRecord& page, TPageSink onPage) : m_onPage(std::move(onPage))
{
    m_pageNumber = page.number + 1;
    m_linesBefore = page.linesBefore + page.lineCount;
    m_lineStart = page.endOffset;
    StartPage(page.endOffset);
}

void TPageScanner::StartPage(std::uint64_t offset)
{
    m_page.number = m_pageNumber;
    m_page.offset = offset;
    m_page.linesBefore = m_linesBefore;
    m_page.lineCount = 0;
    m_page.longest = 0;
    m_page.endsWithFormFeed = false;
    m_page.marks.clear();
    m_page.marks.push_back({0, offset});
    m_lastMark = offset;
    m_linesSinceMark = 0;
}

bool TPageScanner::Feed(const char* bytes, std::size_t count, std::uint64_t offset)
{
    if (m_ended)
        return false;
    std::size_t i = 0;
    if (m_pendingCR && count) {
        // The CR that ended the previous piece and an LF here are one line end.
        m_pendingCR = false;
        i = bytes[0] == '\n' ? 1 : 0;
        EndLine(m_pendingLen, m_pendingLast, offset + i);
    }
    while (i < count) {
        const std::size_t j = i + FindLineStop(bytes + i, count - i);
        if (j == count)
            break;
        const std::uint64_t at = offset + j;
        const std::uint64_t len = at - m_lineStart;
        const char last = len == 0 ? '\0' : (j > 0 ? bytes[j - 1] : m_prevLast);
        if (bytes[j] == '\0') {
            if (len)
                EndLine(len, last, at);
            m_ended = true;
            m_textEnd = at;
            if (m_page.lineCount)
                EndPage(at);
            return false;
        }
        std::size_t next = j + 1;
        if (bytes[j] == '\r') {
            if (next == count) {
                // Whether an LF follows is for the next piece to say.
                m_pendingCR = true;
                m_pendingLen = len;
                m_pendingLast = last;
                break;
            }
            if (bytes[next] == '\n')
                ++next;
        }
        EndLine(len, last, offset + next);
        i = next;
    }
    if (count)
        m_prevLast = bytes[count - 1];
    return true;
}

void TPageScanner::EndLine(std::uint64_t len, char last, std::uint64_t nextStart)
{
    ++m_page.lineCount;
    m_page.longest = std::max(m_page.longest, len);
    m_lineStart = nextStart;
    if (len && last == '\f') {
        m_page.endsWithFormFeed = true;
        EndPage(nextStart);
        return;
    }
    ++m_linesSinceMark;
    if (m_linesSinceMark >= kMarkLines || nextStart - m_lastMark >= kMarkBytes) {
        m_page.marks.push_back({m_page.lineCount, nextStart});
        m_lastMark = nextStart;
        m_linesSinceMark = 0;
    }
}

void TPageScanner::EndPage(std::uint64_t endOffset)
{
    m_page.endOffset = endOffset;
    // A mark placed at the start of a line that never came is dropped.
    while (m_page.marks.size() > 1 && m_page.marks.back().line >= m_page.lineCount)
        m_page.marks.pop_back();
    if (m_onPage)
        m_onPage(m_page);
    m_linesBefore += m_page.lineCount;
    ++m_pageNumber;
    StartPage(endOffset);
}

void TPageScanner::Finish(std::uint64_t offset)
{
    if (m_ended)
        return;
    m_ended = true;
    m_textEnd = offset;
    if (m_pendingCR) {
        m_pendingCR = false;
        EndLine(m_pendingLen, m_pendingLast, offset);
    } else if (offset > m_lineStart) {
        EndLine(offset - m_lineStart, m_prevLast, offset);
    }
    if (m_page.lineCount)
        EndPage(offset);
}
