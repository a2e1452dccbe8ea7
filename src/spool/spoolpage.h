#pragma once

#include "pagerecord.h"

#include <cstdint>
#include <string>
#include <string_view>

// The rows of one page of a spool text, read when asked: from a file
// (TFilePage) or from lines held in memory (TListPage).
class TSpoolPage {
public:
    explicit TSpoolPage(const TPageRecord& page) : m_page(page) {}
    virtual ~TSpoolPage() = default;
    TSpoolPage(const TSpoolPage&) = delete;
    TSpoolPage& operator=(const TSpoolPage&) = delete;

    const TPageRecord& Record() const { return m_page; }
    std::uint64_t RowCount() const { return m_page.lineCount; }
    // The bytes that row `row` shows from column `firstCol` on, at most
    // `count` of them (and no fewer than 64 KiB of them while the line goes
    // on): the line's bytes, without the form feeds that break the page.
    // Valid until the next call. Throws ESpoolChanged when the file no
    // longer holds the page as indexed.
    virtual std::string_view Row(std::uint64_t row, std::uint64_t firstCol, std::uint64_t count) = 0;
    // The whole line, the form feeds that break the page included.
    std::string RowText(std::uint64_t row);

protected:
    // Whether `row` is the last of a page that ends with a form feed, which
    // the row does not show.
    bool IsFinalFormFeedLine(std::uint64_t row) const
    {
        return m_page.endsWithFormFeed && row + 1 == m_page.lineCount;
    }
    // Whether `row` is the first of a page that begins with a form feed,
    // which the row does not show.
    bool IsFirstFormFeedLine(std::uint64_t row) const { return m_page.startsWithFormFeed && row == 0; }
    // The columns that row `row`, of `length` bytes, shows: from `skip` on,
    // `shown` of them.
    void ShownPart(std::uint64_t row, std::uint64_t length, std::uint64_t& skip, std::uint64_t& shown) const
    {
        skip = length && IsFirstFormFeedLine(row) ? 1 : 0;
        shown = length - skip;
        if (shown && IsFinalFormFeedLine(row))
            --shown;
    }

private:
    TPageRecord m_page;
};
