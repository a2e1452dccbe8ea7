/*
 * Builds, edits and shares lists of lines whose bytes sit in buffers while tables hold their
 * positions and lengths. A whole text set or read is split in place and installed by TakeLines,
 * which drops what the list held before; Compact ends there too. Edits append bytes through Store,
 * and those that leave bytes behind report them to Forget, which may call Compact. Positions run
 * through the shared bytes first and on into the list's own buffer, so code that swaps either one
 * must keep tables, positions and counters in step.
 */
#include "stringlist.h"

#include "errors.h"
#include "filesaver.h"
#include "lockedfile.h"

#include <algorithm>
#include <cstring>
#include <functional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Pieces of a file split while still in the cache.
constexpr std::size_t kReadPiece = std::size_t{256} << 10;

// Room for the table of lines of a text of `bytes` bytes: spool lines
// average well over 16 bytes, so the table seldom has to grow.
std::size_t ExpectedLines(std::size_t bytes) { return bytes / 64 + 1; }

bool IsBlank(char c) { return static_cast<unsigned char>(c) >= 0x01 && static_cast<unsigned char>(c) <= 0x20; }

// Where the unquoted item starting at `i` ends: the first blank or comma. A
// header item may be megabytes long (a text file without line ends), so
// the scan looks at 16 bytes at a time.
std::size_t UnquotedItemEnd(std::string_view text, std::size_t i)
{
#ifdef __SSE2__
    // A byte is at most 0x20 exactly when its unsigned minimum with 0x20 is the byte itself. The
    // lowest set bit of the mask is the first stop, so a mask of 0b1000 ends the item at i + 3.
    const __m128i blankMax = _mm_set1_epi8(0x20);
    const __m128i comma = _mm_set1_epi8(',');
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        // NUL never occurs here, so a byte of at most 0x20 is a blank.
        const __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, blankMax), v), _mm_cmpeq_epi8(v, comma));
        if (const int mask = _mm_movemask_epi8(stop))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    // Finishes the last 15 bytes or fewer, or the whole text where SSE2 is absent.
    while (i < text.size() && !IsBlank(text[i]) && text[i] != ',')
        ++i;
    return i;
}

} // namespace

// None also for lines out of order, a line that holds a CR or LF, or a
// text of 4 GiB or more.
TPodArray<std::uint32_t> TStringList::StartsOf(const TByteBuffer& bytes, const TPodArray<TLineSpan>& lines)
{
    TPodArray<std::uint32_t> starts;
    const std::size_t n = lines.Size();
    if (n == 0 || bytes.Size() > UINT32_MAX)
        return starts;
    // One entry more than there are lines, because TShared::Line finds a line's end from the start
    // of the next.
    starts.Reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const TLineSpan& line = lines[i];
        // For "ab\r\ncd" the spans (0, 2) and (4, 2) give starts 0, 4, 6. The last line is
        // measured to its own end, so a line end after it stays outside the table.
        const std::size_t next = i + 1 < n ? static_cast<std::size_t>(lines[i + 1].pos) : line.pos + line.Len();
        // The order test comes first because LineLength subtracts the start from `next` and would
        // wrap round. The length test rejects gaps, such as those left by deleted lines.
        if (next < line.pos || next > bytes.Size() || line.pos + line.Len() > next ||
            LineLength(bytes.Data(), static_cast<std::size_t>(line.pos), next) != line.Len()) {
            // An empty table tells Share to keep the full spans instead.
            starts.Discard();
            return starts;
        }
        starts.PushBack(static_cast<std::uint32_t>(line.pos));
    }
    starts.PushBack(static_cast<std::uint32_t>(lines[n - 1].pos + lines[n - 1].Len()));
    return starts;
}

TStringList::TStringList(std::initializer_list<std::string_view> lines)
{
    for (std::string_view line : lines)
        Add(line);
}

void TStringList::ThrowIndexError(TLineIndex index) { throw EListError(index); }

TLineSpan TStringList::Store(std::string_view line)
{
    const std::size_t pos = m_bytes.Size();
    // Made before the buffer grows, since `line` may view that buffer and its last byte could not
    // be read once the bytes have moved.
    const TLineSpan span = TLineSpan::Make(m_sharedBytes + pos, line.size(), line.empty() ? '\0' : line.back());
    // std::less orders pointers into unrelated buffers, which the built-in < does not promise.
    const std::less<const char*> before;
    const char* base = m_bytes.Data();
    if (!line.empty() && !before(line.data(), base) && before(line.data(), base + pos)) {
        // Growing the buffer may move the line it is asked to copy (the
        // shared bytes never move).
        const std::size_t from = static_cast<std::size_t>(line.data() - base);
        // The source is kept as an offset, so it can be found again from Data() after the resize.
        m_bytes.Resize(pos + line.size());
        std::memmove(m_bytes.Data() + pos, m_bytes.Data() + from, line.size());
    } else {
        m_bytes.Append(line);
    }
    return span;
}

void TStringList::Forget(std::size_t bytes)
{
    m_deadBytes += bytes;
    // With 100 bytes stored, 50 dead ones are tolerated and the 51st triggers packing. Line ends
    // kept from a text count as live here, though no line covers them.
    if (m_deadBytes > StoreSize() - m_deadBytes)
        Compact();
}

// Copies each line without its line end and counts positions from 0 again. The old buffers are
// read until the copy is complete, and only then does TakeLines let them go.
void TStringList::Compact()
{
    const std::size_t count = static_cast<std::size_t>(Count());
    std::size_t live = 0;
    for (std::size_t i = 0; i < count; ++i)
        live += Span(i).Len();
    TByteBuffer packed;
    packed.Reserve(live);
    TPodArray<TLineSpan> lines;
    lines.Reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const TLineSpan s = Span(i);
        const std::size_t pos = packed.Size();
        packed.Append({At(s.pos), s.Len()});
        lines.PushBack(TLineSpan::Make(pos, s.Len(), s.Last()));
    }
    TakeLines(std::move(packed), std::move(lines));
}

// Span already looks up replaced lines, so m_replaced can be emptied afterwards. m_sharedBytes
// must stay as it is, because positions in both the old and the new table are counted with it.
void TStringList::OwnLines()
{
    if (m_sharedCount == 0)
        return;
    TPodArray<TLineSpan> lines;
    lines.Reserve(m_sharedCount + m_lines.Size());
    for (std::size_t i = 0; i < m_sharedCount; ++i)
        lines.PushBack(Span(i));
    for (const TLineSpan& s : m_lines)
        lines.PushBack(s);
    m_lines = std::move(lines);
    m_sharedFirst = 0;
    m_sharedCount = 0;
    m_replaced.clear();
    // The shared bytes stay: the lines still point into them.
}

void TStringList::Share()
{
    if (m_shared && m_sharedCount == static_cast<std::size_t>(Count()) && m_replaced.empty() && m_bytes.Size() == 0)
        return; // shared already, with nothing of its own
    if (m_shared)
        Compact(); // one buffer of its own, then shared
    // Taken after Compact, which may rebuild m_lines, and before m_lines is moved or discarded
    // below.
    const std::size_t count = m_lines.Size();
    auto shared = std::make_shared<TShared>();
    shared->starts = StartsOf(m_bytes, m_lines);
    shared->bytes = std::move(m_bytes);
    if (shared->starts.Empty()) {
        shared->lines = std::move(m_lines);
    } else {
        // Its memory is wanted back at once, not kept for the next table.
        m_lines.Discard();
    }
    m_bytes = TByteBuffer();
    m_lines = TPodArray<TLineSpan>();
    m_sharedFirst = 0;
    m_sharedCount = count;
    // m_deadBytes is left alone: bytes already left behind move into the shared part, and
    // StoreSize still includes them.
    m_sharedBytes = shared->bytes.Size();
    m_shared = std::move(shared);
}

void TStringList::SetStrings(TLineIndex index, std::string_view line)
{
    CheckIndex(index);
    const auto i = static_cast<std::size_t>(index);
    const std::size_t old = Span(i).Len();
    // Stored before Forget, because `line` may view this list and Compact would free the bytes it
    // points to.
    const TLineSpan stored = Store(line);
    if (i < m_sharedCount)
        m_replaced[m_sharedFirst + i] = stored;
    else
        m_lines[i - m_sharedCount] = stored;
    Forget(old);
}

std::string TStringList::Names(TLineIndex index) const
{
    const std::string_view line = (*this)[index];
    const auto eq = line.find('=');
    return eq == std::string_view::npos ? std::string() : std::string(line.substr(0, eq));
}

std::string TStringList::ValueFromIndex(TLineIndex index) const
{
    const std::string_view line = (*this)[index];
    const auto eq = line.find('=');
    return std::string(eq == std::string_view::npos ? line : line.substr(eq + 1));
}

void TStringList::Add(std::string_view line) { m_lines.PushBack(Store(line)); }

void TStringList::Insert(TLineIndex index, std::string_view line)
{
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count())
        throw EListError(index);
    auto i = static_cast<std::size_t>(index);
    const TLineSpan stored = Store(line);
    if (i < m_sharedCount)
        OwnLines();
    // With 5 shared lines, inserting at 5 goes to slot 0 of m_lines and leaves the sharing intact.
    // Inserting at 3 runs OwnLines first, which sets m_sharedCount to 0, so the slot is 3.
    m_lines.Insert(i - std::min(i, m_sharedCount), stored);
}

void TStringList::Delete(TLineIndex index)
{
    CheckIndex(index);
    const auto i = static_cast<std::size_t>(index);
    const std::size_t old = Span(i).Len();
    if (i == 0 && m_sharedCount > 0) {
        // The first shared line is passed over.
        m_replaced.erase(m_sharedFirst);
        ++m_sharedFirst;
        --m_sharedCount;
    } else {
        if (i < m_sharedCount)
            OwnLines();
        m_lines.Erase(i - m_sharedCount);
    }
    // An emptied list is reset outright, as Forget might keep its buffer: after deleting the only
    // line of "a\r\n", 1 dead byte does not outweigh the 2 of the line end.
    if (Count() == 0)
        Clear();
    else
        Forget(old);
}

void TStringList::Clear()
{
    // Gives up only this list's hold; copies that share the bytes keep them alive.
    m_shared.reset();
    m_sharedFirst = 0;
    m_sharedCount = 0;
    m_sharedBytes = 0;
    m_replaced.clear();
    m_lines.Clear();
    m_bytes.Clear();
    m_deadBytes = 0;
}

void TStringList::SetText(std::string_view text)
{
    // Copied before anything is dropped, so `text` may view lines of this list.
    TByteBuffer copy;
    copy.Append(text);
    AdoptText(std::move(copy));
}

void TStringList::AdoptText(TByteBuffer&& text)
{
    TPodArray<TLineSpan> lines;
    lines.Reserve(ExpectedLines(text.Size()));
    TLineSplitter(text.Data(), lines).Finish(text.Size());
    TakeLines(std::move(text), std::move(lines));
}

void TStringList::AppendText(TByteBuffer&& text)
{
    // Both tests are needed: m_bytes may hold only replaced lines, and m_lines may be filled while
    // m_bytes is empty, as after OwnLines. Taking the new buffer would lose either.
    if (m_bytes.Size() != 0 || !m_lines.Empty()) {
        TStringList added;
        added.AdoptText(std::move(text));
        for (const std::string_view line : added)
            Add(line);
        return;
    }
    TPodArray<TLineSpan> lines;
    lines.Reserve(ExpectedLines(text.Size()));
    TLineSplitter(text.Data(), lines).Finish(text.Size());
    // Checked before any member changes, so a throw leaves the list as it was.
    if (m_sharedCount + lines.Size() > static_cast<std::size_t>(INT32_MAX))
        throw EError("Too many lines");
    // Positions past the shared bytes are in the list's own buffer.
    for (std::size_t i = 0; i < lines.Size(); ++i)
        lines[i].pos += m_sharedBytes;
    m_bytes = std::move(text);
    m_lines = std::move(lines);
    m_deadBytes = 0;
}

TStringList TStringList::Head(TLineIndex count) const
{
    const std::size_t n = static_cast<std::size_t>(std::clamp<TLineIndex>(count, 0, Count()));
    TStringList head;
    if (m_shared && n <= m_sharedCount) {
        head.m_shared = m_shared;
        head.m_sharedFirst = m_sharedFirst;
        head.m_sharedCount = n;
        // Must be set before Store runs below, which counts the positions of the copied lines from
        // it.
        head.m_sharedBytes = m_sharedBytes;
        for (const auto& [at, span] : m_replaced) {
            // A replaced line's bytes are this list's own: copied.
            if (at < m_sharedFirst + n)
                head.m_replaced[at] = head.Store({At(span.pos), span.Len()});
        }
        return head;
    }
    for (std::size_t i = 0; i < n; ++i)
        head.Add((*this)[static_cast<TLineIndex>(i)]);
    return head;
}

TStringList TStringList::Mid(TLineIndex from, TLineIndex count) const
{
    const auto first = static_cast<std::size_t>(std::clamp<TLineIndex>(from, 0, Count()));
    // Limited to what is left after `first`: from 8 with count 5 in a list of 10 gives 2 lines.
    const auto n = static_cast<std::size_t>(std::clamp<TLineIndex>(count, 0, Count() - static_cast<TLineIndex>(first)));
    TStringList mid;
    if (m_shared && first + n <= m_sharedCount) {
        mid.m_shared = m_shared;
        mid.m_sharedFirst = m_sharedFirst + first;
        mid.m_sharedCount = n;
        mid.m_sharedBytes = m_sharedBytes;
        for (const auto& [at, span] : m_replaced) {
            // Keys refer to the shared table, which `mid` uses too, so they are carried over
            // unchanged.
            if (at >= mid.m_sharedFirst && at < mid.m_sharedFirst + n)
                mid.m_replaced[at] = mid.Store({At(span.pos), span.Len()});
        }
        return mid;
    }
    for (std::size_t i = first; i < first + n; ++i)
        mid.Add((*this)[static_cast<TLineIndex>(i)]);
    return mid;
}

void TStringList::ReadText(std::size_t size, const TReadBytes& read)
{
    TByteBuffer bytes;
    // Sized in full before the splitter takes its pointer, so the buffer need not grow while
    // pieces arrive.
    bytes.Resize(size);
    TPodArray<TLineSpan> lines;
    lines.Reserve(ExpectedLines(size));
    TLineSplitter splitter(bytes.Data(), lines);
    std::size_t done = 0;
    while (done < size) {
        const std::size_t want = std::min(kReadPiece, size - done);
        const std::size_t got = read(bytes.Data() + done, want);
        done += got;
        // Feed is given the total read so far, not the size of the piece.
        splitter.Feed(done);
        // A short read ends the text early, as when a file has shrunk since its size was taken;
        // the unfilled tail is then cut off.
        if (got < want)
            break;
    }
    bytes.Resize(done);
    splitter.Finish(done);
    TakeLines(std::move(bytes), std::move(lines));
}

void TStringList::TakeLines(TByteBuffer&& bytes, TPodArray<TLineSpan>&& lines)
{
    if (lines.Size() > static_cast<std::size_t>(INT32_MAX))
        throw EError("Too many lines");
    m_shared.reset();
    m_sharedFirst = 0;
    m_sharedCount = 0;
    m_sharedBytes = 0;
    m_replaced.clear();
    m_bytes = std::move(bytes);
    m_lines = std::move(lines);
    m_deadBytes = 0;
}

std::string TStringList::Text() const
{
    std::size_t total = 0;
    for (const std::string_view line : *this)
        total += line.size() + 2;
    std::string text;
    text.reserve(total);
    for (const std::string_view line : *this) {
        text.append(line);
        text.append("\r\n");
    }
    return text;
}

void TStringList::SetCommaText(std::string_view text)
{
    // `text` must not view this list, whose lines are dropped before it is read.
    Clear();
    // Cutting at the first NUL also gives UnquotedItemEnd the NUL-free text it relies on.
    const auto nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    const std::size_t n = text.size();
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < n && IsBlank(text[i]))
            ++i;
    };
    skipBlanks();
    std::string item;
    while (i < n) {
        if (text[i] != '"') {
            const std::size_t start = i;
            // May return `start` itself when a comma stands there, so "a,,b" gives an empty middle
            // item. The comma is consumed below, which keeps the loop moving.
            i = UnquotedItemEnd(text, i);
            Add(text.substr(start, i - start));
        } else {
            item.clear();
            ++i;
            while (i < n) {
                const std::size_t quote = std::min(text.find('"', i), n);
                item.append(text.substr(i, quote - i));
                i = quote;
                if (i == n)
                    break;
                // A doubled quote stands for one quote inside the item: "b ""c""" with its outer
                // quotes becomes b "c".
                if (i + 1 < n && text[i + 1] == '"') {
                    item.push_back('"');
                    i += 2;
                    continue;
                }
                ++i; // the closing quote
                break;
            }
            // An item without its closing quote runs to the end of the text
            // and keeps all of its bytes.
            Add(item);
        }
        skipBlanks();
        if (i < n && text[i] == ',') {
            // A comma as the very last byte adds an empty item: "a," gives two items, but "a, "
            // with a blank after it gives one.
            if (i == n - 1)
                Add("");
            ++i;
            skipBlanks();
        }
    }
}

void TStringList::LoadFromFile(const std::string& path)
{
    // The lock is held until the function returns, so it covers both the size and the reads. If
    // opening throws, the list is unchanged.
    TLockedFile file(path, TShare::Readers);
    ReadText(file.Size(), [&file](char* into, std::size_t count) { return file.Read(into, count); });
}

void TStringList::SaveToFile(const std::string& path) const { WriteFileAtomically(path, Text()); }

std::vector<std::string> TStringList::ToVector() const
{
    std::vector<std::string> v;
    v.reserve(static_cast<std::size_t>(Count()));
    for (const std::string_view line : *this)
        v.emplace_back(line);
    return v;
}

bool TStringList::operator==(const TStringList& other) const
{
    // Compares line contents and count only; how either list stores or shares its lines makes no
    // difference.
    return std::equal(begin(), end(), other.begin(), other.end());
}
