#pragma once

#include "bytebuffer.h"
#include "lineindex.h"
#include "linescan.h"
#include "podarray.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// An ordered list of byte strings (lines). The lines live in one buffer with
// a table of offsets, so a list of millions of lines costs its bytes plus 16
// bytes a line, and a file's bytes become its lines without being copied.
// Deleting the first line costs nothing, whatever the length of the list.
// A line replaced or deleted leaves its bytes behind until they outweigh the
// rest: then the lines are packed into a buffer of their own, so that any
// number of edits keeps the buffer at most twice the bytes in use.
//
// A list made shared (Share) hands its bytes and its table of lines to every
// copy of it instead of copying them: a copy then costs only what it changes.
// A list whose lines follow each other in its buffer, each after the line
// end of the one before (a text as read), shares a table of 4 bytes a line:
// where each line starts; its length is up to the next line's line end.
// Lines added, replaced or deleted at the front are kept apart from the
// shared ones; a line inserted or deleted among them gives the copy a table
// of lines of its own (16 bytes a line), never the bytes. The shared part is
// never written again, so copies may be read on different threads.
//
// Text to lines: the text ends at its last byte or its first NUL; CR LF, a
// lone CR and a lone LF each end one line; a final line end adds no empty
// line. Lines to text: every line followed by CR LF.
class TStringList {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string_view> lines);
    TStringList(const TStringList& other) = default;
    // All or nothing: a failed copy leaves the list as it was.
    TStringList& operator=(const TStringList& other)
    {
        if (this != &other) {
            TStringList copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    TStringList(TStringList&& other) noexcept
        : m_shared(std::move(other.m_shared)), m_sharedFirst(std::exchange(other.m_sharedFirst, 0)),
          m_sharedCount(std::exchange(other.m_sharedCount, 0)), m_sharedBytes(std::exchange(other.m_sharedBytes, 0)),
          m_replaced(std::move(other.m_replaced)), m_bytes(std::move(other.m_bytes)),
          m_lines(std::move(other.m_lines)), m_deadBytes(std::exchange(other.m_deadBytes, 0))
    {
        other.m_replaced.clear();
    }
    TStringList& operator=(TStringList&& other) noexcept
    {
        m_shared = std::move(other.m_shared);
        m_sharedFirst = std::exchange(other.m_sharedFirst, 0);
        m_sharedCount = std::exchange(other.m_sharedCount, 0);
        m_sharedBytes = std::exchange(other.m_sharedBytes, 0);
        m_replaced = std::move(other.m_replaced);
        other.m_replaced.clear();
        m_bytes = std::move(other.m_bytes);
        m_lines = std::move(other.m_lines);
        m_deadBytes = std::exchange(other.m_deadBytes, 0);
        return *this;
    }

    // From now on copies share the lines instead of copying them. Costs
    // nothing for a list read or set whole and not changed since.
    void Share();

    TLineIndex Count() const { return static_cast<TLineIndex>(m_sharedCount + m_lines.Size()); }
    // The line at `index`; valid until the list is next changed.
    std::string_view operator[](TLineIndex index) const
    {
        CheckIndex(index);
        const TLineSpan s = Span(static_cast<std::size_t>(index));
        return {At(s.pos), s.Len()};
    }
    std::string Strings(TLineIndex index) const { return std::string((*this)[index]); }
    // The last byte of the line at `index`, 0 for an empty line. Answered
    // from the table of lines, without reading the line itself.
    char Last(TLineIndex index) const
    {
        CheckIndex(index);
        return Span(static_cast<std::size_t>(index)).Last();
    }
    void SetStrings(TLineIndex index, std::string_view line);
    // Name and value: split at the first "="; the name is empty and the value
    // the whole line when there is none.
    std::string Names(TLineIndex index) const;
    std::string ValueFromIndex(TLineIndex index) const;

    void Add(std::string_view line);
    void Insert(TLineIndex index, std::string_view line);
    // Throws EListError for an index outside the list.
    void Delete(TLineIndex index);
    void Clear();

    void SetText(std::string_view text);
    // Takes the bytes of `text` as the list's buffer and splits them in place.
    void AdoptText(TByteBuffer&& text);
    // Appends the lines of `text`, taking its bytes as the list's own
    // buffer when it has none yet (a Head of a shared list): a list made of
    // lines already held and lines just read costs only the new ones.
    void AppendText(TByteBuffer&& text);
    // The first `count` lines (all of them when there are fewer); a shared
    // list hands them over without copying a byte or a line.
    TStringList Head(TLineIndex count) const;
    // The `count` lines from line `from` on (those there are); a shared
    // list hands them over as Head does.
    TStringList Mid(TLineIndex from, TLineIndex count) const;
    // Takes `size` bytes from `read` as the list's text, splitting each piece
    // as it arrives, while it is still in the cache. `read(into, count)`
    // fills `into` and returns how many bytes it put there, fewer than
    // `count` only at the end. The list changes only once all is read.
    using TReadBytes = std::function<std::size_t(char* into, std::size_t count)>;
    void ReadText(std::size_t size, const TReadBytes& read);
    std::string Text() const;

    // The one-line form of a list used by spool headers: items separated by
    // commas or blanks, an item in double quotes may hold both.
    void SetCommaText(std::string_view text);

    // Loading shares the file with readers only; saving replaces it
    // atomically. Throw EFOpenError / EFCreateError.
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;

    // The lines in order, as views valid until the list is next changed.
    using const_iterator = TLineIterator<TStringList>;
    [[nodiscard]] const_iterator begin() const { return {*this, 0}; }
    [[nodiscard]] const_iterator end() const { return {*this, Count()}; }

    std::vector<std::string> ToVector() const;
    bool operator==(const TStringList& other) const;
    // The bytes held for the lines, those left behind by edits included.
    std::size_t StoreSize() const { return m_sharedBytes + m_bytes.Size(); }

private:
    // Inline: paging asks millions of lines in a row; the throw stays out of line.
    void CheckIndex(TLineIndex index) const
    {
        if (index < 0 || index >= Count())
            ThrowIndexError(index);
    }
    [[noreturn]] static void ThrowIndexError(TLineIndex index);
    // What a shared list hands to its copies.
    struct TShared {
        TByteBuffer bytes;
        // The lines, or where they start (and one past the last line's end)
        // when `lines` is empty.
        TPodArray<TLineSpan> lines;
        TPodArray<std::uint32_t> starts;

        TLineSpan Line(std::size_t at) const
        {
            if (starts.Empty())
                return lines[at];
            const std::size_t start = starts[at];
            const std::size_t len = LineLength(bytes.Data(), start, starts[at + 1]);
            return TLineSpan::Make(start, len, len ? bytes.Data()[start + len - 1] : '\0');
        }
    };
    // The bytes from `start` up to `next`, less the line end at their end.
    static std::size_t LineLength(const char* bytes, std::size_t start, std::size_t next)
    {
        std::size_t len = next - start;
        if (len > 0 && bytes[next - 1] == '\n') {
            --len;
            if (len > 0 && bytes[next - 2] == '\r')
                --len;
        } else if (len > 0 && bytes[next - 1] == '\r') {
            --len;
        }
        return len;
    }
    // Where each of `lines` starts in `bytes`, and one past the last line's
    // end; none when some line's length would not come out of that.
    static TPodArray<std::uint32_t> StartsOf(const TByteBuffer& bytes, const TPodArray<TLineSpan>& lines);
    TLineSpan Span(std::size_t index) const
    {
        if (index >= m_sharedCount)
            return m_lines[index - m_sharedCount];
        const std::size_t at = m_sharedFirst + index;
        if (!m_replaced.empty()) {
            const auto it = m_replaced.find(at);
            if (it != m_replaced.end())
                return it->second;
        }
        return m_shared->Line(at);
    }
    // The bytes at position `pos` of the list's buffers: the shared ones
    // first, then its own.
    const char* At(std::uint64_t pos) const
    {
        return pos < m_sharedBytes ? m_shared->bytes.Data() + pos : m_bytes.Data() + (pos - m_sharedBytes);
    }
    // The list's own table of lines, the shared lines copied into it.
    void OwnLines();
    // Appends `line` to the buffer; it may be a line of this very list.
    TLineSpan Store(std::string_view line);
    // `bytes` of the buffer serve no line any more.
    void Forget(std::size_t bytes);
    void Compact();
    void TakeLines(TByteBuffer&& bytes, TPodArray<TLineSpan>&& lines);

    // Lines [0, m_sharedCount) are the shared lines from m_sharedFirst on,
    // except those replaced here (by their index among the shared lines);
    // the rest are m_lines. Positions below m_sharedBytes are in the shared
    // bytes, the others in m_bytes.
    std::shared_ptr<const TShared> m_shared;
    std::size_t m_sharedFirst = 0;
    std::size_t m_sharedCount = 0;
    std::uint64_t m_sharedBytes = 0;
    std::unordered_map<std::size_t, TLineSpan> m_replaced;
    TByteBuffer m_bytes;
    TPodArray<TLineSpan> m_lines;
    std::size_t m_deadBytes = 0;
};
