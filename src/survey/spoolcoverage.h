#pragma once

#include "bytesource.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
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

// The first occurrences of the bytes a spool holds, kept for those bytes
// only: a folder of thousands of spools stays small.
class TFirstOccurrences {
public:
    // The byte's first occurrence; an empty one (page 0) for a byte the
    // spool does not hold.
    const TFirstOccurrence& operator[](unsigned char byte) const
    {
        static const TFirstOccurrence none;
        return m_slot[byte] ? m_occurrences[m_slot[byte] - 1u] : none;
    }
    // The byte's, made empty first when it had none.
    TFirstOccurrence& Set(unsigned char byte);
    // Room for `count` bytes' occurrences.
    void Reserve(std::size_t count) { m_occurrences.reserve(count); }
    bool operator==(const TFirstOccurrences& other) const;

private:
    std::array<std::uint16_t, 256> m_slot{}; // 0: none; otherwise its place in m_occurrences + 1
    std::vector<TFirstOccurrence> m_occurrences;
};

// What one spool holds, counted once and remembered (TCoverageCache): the
// file it was counted from, how often each byte shows (as the " Caratteri"
// panel and --inventory count it), and where each first shows. Or, for a
// file that could not be read, the reason, in Italian. The verdict against
// a table is never part of it: ask ToConvertCount with the table of now.
struct TSpoolCoverage {
    TFileIdentity identity;
    std::array<std::uint64_t, 256> count{};
    TFirstOccurrences first;
    std::string error; // UTF-8; empty when the file was counted
    // With control sequences looked for: how many of `count` lie inside
    // them (all 0 otherwise, and in every remembered record: a reading
    // with sequences is never remembered). Then `first` is, for a byte
    // that shows outside sequences, its first occurrence outside them.
    std::array<std::uint64_t, 256> inSequences{};

    bool Readable() const { return error.empty(); }
    bool Holds(unsigned char byte) const { return count[byte] != 0; }
    // The byte shows outside control sequences: a character of the text.
    bool HoldsOutside(unsigned char byte) const { return count[byte] > inSequences[byte]; }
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
