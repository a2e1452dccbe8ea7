#pragma once

#include "pagerule.h"
#include "spoolpage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TByteSource;

// The rows of one page of a file, read a block of rows at a time from the
// nearest line mark, with a few blocks kept. A page of millions of lines
// costs its marks and the blocks being looked at.
class TFilePage : public TSpoolPage {
public:
    // The page of `source` that `page` records; the page keeps no hold on
    // the source, which must outlive it. `rule` is the one the page was
    // indexed by.
    // `nulsInText`: a NUL is a byte of its line (the index saw the page's
    // NULs inside control sequences); otherwise the page holds none.
    TFilePage(const TByteSource& source, const TPageRecord& page, TPageRule rule = {}, bool nulsInText = false);

    std::string_view Row(std::uint64_t row, std::uint64_t firstCol, std::uint64_t count) override;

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

    const TByteSource* m_source;
    TPageRule m_rule;
    bool m_nulsInText = false;
    std::vector<TBlock> m_blocks;
    std::uint64_t m_clock = 0;
    std::string m_scratch;
};
