#pragma once

#include "controlsequences.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TByteSource;
struct TPageRecord;

// The control sequences on one page, as the grid's cells that hold their
// bytes: rows from the page's first line, columns from each line's first
// byte. A sequence may come from the page before and run on into the next;
// the line ends inside it hold no cell.
class TPageSequences {
public:
    // At most this many bytes of a page are read for its sequences; the
    // rest of a longer page shows none.
    static constexpr std::size_t kLimit = 4 * 1024 * 1024;

    // The sequences of `page` of `source`, read on from `start`, the
    // tokenizer as it stands at the page's first byte (SequenceStateAt).
    // Throws ESpoolChanged when the file no longer holds the page.
    static std::shared_ptr<const TPageSequences> Find(const TByteSource& source, const TPageRecord& page,
                                                      TSequenceTokenizer start, std::size_t limit = kLimit);

    // The name of the sequence whose byte the cell shows, or null.
    [[nodiscard]] const std::string* At(std::uint64_t row, std::uint64_t col) const;
    [[nodiscard]] bool Empty() const { return m_runs.empty(); }
    [[nodiscard]] TSequenceSet Set() const { return m_set; }

private:
    // The cells [first, end) of one row, all of one sequence.
    struct TRun {
        std::uint64_t row = 0;
        std::uint64_t first = 0;
        std::uint64_t end = 0;
        std::size_t sequence = 0;
    };
    std::vector<TRun> m_runs; // by row, then by column
    std::vector<std::string> m_names;
    TSequenceSet m_set = TSequenceSet::None;
};
