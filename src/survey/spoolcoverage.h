#pragma once

#include "bytesource.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TCodePage;
class TTableEntries;

// Where a byte value first shows in a spool's text, as the grid shows it:
// its page (from 1), its line within that page (from 1) and its column
// (from 1, one byte a cell); for a byte outside printable ASCII
// (0x20-0x7E), the only ones ever to convert, also up to kContext bytes of
// the same line on either side of it (a form feed that ends the line is
// not among them).
struct TFirstOccurrence {
    static constexpr std::size_t kContext = 20;

    std::uint64_t page = 0; // 0: the byte never shows
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::string before;
    std::string after;

    bool operator==(const TFirstOccurrence&) const = default;
};

// A first occurrence read where it is kept, without copying its text.
struct TFirstOccurrenceView {
    std::uint64_t page = 0;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::string_view before;
    std::string_view after;
};

// A coverage found in the cache is read in place, in the record's bytes
// (shared with the rest of the pack they came in); one built by counting
// keeps its own figures. Changing one read in place copies it out first.
using TRecordBytes = std::shared_ptr<const char>;

// How often each byte value shows: 0 for most. Indexed like an array.
class TByteCounts {
public:
    TByteCounts() = default;
    explicit TByteCounts(TRecordBytes record) : m_record(std::move(record)) {}
    std::uint64_t operator[](unsigned char byte) const;
    // The byte's count, to change.
    std::uint64_t& operator[](unsigned char byte);
    TByteCounts& operator=(const std::array<std::uint64_t, 256>& counts);
    bool operator==(const TByteCounts& other) const;
    // The bytes with a count, as a set of 256 bits (bit b of word b / 64).
    std::array<std::uint64_t, 4> Held() const;

    // The 256 counts in byte order.
    class TIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::uint64_t;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::uint64_t;
        TIterator(const TByteCounts& counts, int byte) : m_counts(&counts), m_byte(byte) {}
        std::uint64_t operator*() const { return (*m_counts)[static_cast<unsigned char>(m_byte)]; }
        TIterator& operator++() { ++m_byte; return *this; }
        TIterator operator++(int) { TIterator was = *this; ++m_byte; return was; }
        bool operator==(const TIterator& other) const { return m_byte == other.m_byte; }

    private:
        const TByteCounts* m_counts;
        int m_byte;
    };
    TIterator begin() const { return {*this, 0}; }
    TIterator end() const { return {*this, 256}; }

private:
    void Own();
    TRecordBytes m_record;
    std::vector<std::uint64_t> m_own; // empty: all 0 (or read in place)
};

// The first occurrences of the bytes a spool holds, kept for those bytes
// only: a folder of thousands of spools stays small.
class TFirstOccurrences {
public:
    TFirstOccurrences() = default;
    explicit TFirstOccurrences(TRecordBytes record) : m_record(std::move(record)) {}
    // The byte's first occurrence; an empty one (page 0) for a byte the
    // spool does not hold.
    TFirstOccurrence operator[](unsigned char byte) const;
    // The same without copying its text (valid while this lives, unchanged).
    TFirstOccurrenceView View(unsigned char byte) const;
    // The byte's, made empty first when it had none.
    TFirstOccurrence& Set(unsigned char byte);
    // Room for `count` bytes' occurrences.
    void Reserve(std::size_t count) { m_own.reserve(count); }
    bool operator==(const TFirstOccurrences& other) const;

private:
    void Own();
    TRecordBytes m_record;
    // Built by Set: in byte order.
    std::vector<std::pair<unsigned char, TFirstOccurrence>> m_own;
};

// How many of a spool's occurrences of each byte lie inside control
// sequences: none until one is set, so that a coverage of a reading without
// sequences carries no table for it. One found in the cache is read in
// place, its table at `at` in the record (the bytes held only).
class TInSequenceCounts {
public:
    TInSequenceCounts() = default;
    TInSequenceCounts(TRecordBytes record, std::size_t at);
    std::uint64_t operator[](std::size_t byte) const;
    std::uint64_t& operator[](std::size_t byte);
    bool Empty() const { return !m_record && m_counts.empty(); }
    // Read in place: the bytes held every occurrence of which lies inside
    // sequences, as TByteCounts::Held gives them (found once, so that a
    // warm survey's verdicts cost no lookup a byte); null otherwise.
    const std::array<std::uint64_t, 4>* AllInside() const { return m_record ? &m_allInside : nullptr; }
    bool operator==(const TInSequenceCounts& other) const
    {
        for (std::size_t b = 0; b < 256; ++b)
            if ((*this)[b] != other[b])
                return false;
        return true;
    }

private:
    TRecordBytes m_record;
    std::size_t m_at = 0;
    std::array<std::uint64_t, 4> m_allInside{};
    std::vector<std::uint64_t> m_counts;
};

// What one spool holds, counted once and remembered (TCoverageCache): the
// file it was counted from, how often each byte shows (as the " Caratteri"
// panel and --inventory count it), and where each first shows. Or, for a
// file that could not be read, the reason, in Italian. The verdict against
// a table is never part of it: ask ToConvertCount with the table of now.
struct TSpoolCoverage {
    TFileIdentity identity;
    TByteCounts count;
    TFirstOccurrences first;
    std::string error; // UTF-8; empty when the file was counted
    // With control sequences looked for: how many of `count` lie inside
    // them (all 0 otherwise). Then `first` is, for a byte that shows
    // outside sequences, its first occurrence outside them.
    TInSequenceCounts inSequences;

    bool Readable() const { return error.empty(); }
    bool Holds(unsigned char byte) const { return count[byte] != 0; }
    // The byte shows outside control sequences: a character of the text.
    bool HoldsOutside(unsigned char byte) const { return count[byte] > std::as_const(inSequences)[byte]; }
    // The bytes that show outside control sequences, as TByteCounts::Held gives them.
    std::array<std::uint64_t, 4> HeldOutside() const;
    bool operator==(const TSpoolCoverage&) const = default;
};

using TCoverageRef = std::shared_ptr<const TSpoolCoverage>;

// How many distinct bytes of the spool `table` must still learn
// (TTableEntries::ToConvert), of those that show outside control
// sequences; 0 for a spool that could not be read.
int ToConvertCount(const TSpoolCoverage& coverage, const TTableEntries& table);

// The context of `byte`'s first occurrence as one line of text in
// `codePage`: the bytes before, the byte, the bytes after, each as its
// code-page symbol (control bytes as their pictures), a tab as "→".
QString ContextText(const TSpoolCoverage& coverage, unsigned char byte, const TCodePage& codePage);

#include <QMetaType>
Q_DECLARE_METATYPE(TCoverageRef)
