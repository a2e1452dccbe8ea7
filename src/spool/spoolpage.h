#pragma once

#include "pagerecord.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TByteSource;
class TStringList;

// The rows of one page, read from the file when asked, a block of rows at a
// time from the nearest line mark, with a few blocks kept. A page of
// millions of lines costs its marks and the blocks being looked at.
class TSpoolPage {
public:
    // The page of `source` that `page` records; with `lines`, an in-memory
    // text, the rows are those lines instead. The page keeps no hold on
    // either, which must outlive it.
    TSpoolPage(const TByteSource& source, const TStringList* lines, const TPageRecord& page);

    const TPageRecord& Record() const { return m_page; }
    std::uint64_t RowCount() const { return m_page.lineCount; }
    // The bytes that row `row` shows from column `firstCol` on, at most
    // `count` of them: the line's bytes, without the form feed that ends
    // the page. Valid until the next call. Throws ESpoolChanged when the
    // file no longer holds the page as indexed.
    std::string_view Row(std::uint64_t row, std::uint64_t firstCol, std::uint64_t count);
    // The whole shown line (for lists of lines).
    std::string RowText(std::uint64_t row);

private:
    static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
    struct TBlock {
        std::uint64_t firstLine = 0; // in the page
        std::uint64_t offset = 0;    // of the block's first byte
        std::string bytes;
        // Start of each line in the block (relative), and one more entry:
        // where the last complete line's end ends. `open` is a last line
        // that runs on past the block.
        std::vector<std::uint32_t> starts;
        std::vector<std::uint32_t> lengths;
        bool open = false;
        std::uint64_t openLength = kUnknown; // of the open line, once looked for
        std::uint64_t stamp = 0;
    };
    TBlock& BlockFor(std::uint64_t row);
    std::uint64_t OpenLineLength(TBlock& block);
    void Load(TBlock& block, const TLineMark& mark);
    std::string_view LongRow(TBlock& block, std::uint64_t row, std::uint64_t firstCol, std::uint64_t count);
    bool IsFinalFormFeedLine(std::uint64_t row) const
    {
        return m_page.endsWithFormFeed && row + 1 == m_page.lineCount;
    }

    const TByteSource* m_source;
    const TStringList* m_lines;
    TPageRecord m_page;
    std::vector<TBlock> m_blocks;
    std::uint64_t m_clock = 0;
    std::string m_scratch;
};
