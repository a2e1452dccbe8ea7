#pragma once

#include "spoolpage.h"

class TStringList;

// The rows of one page of a list of lines held in memory: each row is its
// line exactly as the list holds it, whatever bytes it holds.
class TListPage : public TSpoolPage {
public:
    // The page of `lines` that `page` records, its offsets counting lines;
    // the page keeps no hold on the list, which must outlive it.
    TListPage(const TStringList& lines, const TPageRecord& page) : TSpoolPage(page), m_lines(&lines) {}

    std::string_view Row(std::uint64_t row, std::uint64_t firstCol, std::uint64_t count) override;

private:
    const TStringList* m_lines;
};
