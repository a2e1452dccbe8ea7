/*
 * Cuts the asked columns of a page's row out of the list's own line, without copying bytes.
 */
#include "listpage.h"

#include "stringlist.h"

std::string_view TListPage::Row(std::uint64_t row, std::uint64_t firstCol, std::uint64_t count)
{
    if (row >= RowCount() || count == 0)
        return {};
    std::string_view line = (*m_lines)[static_cast<TLineIndex>(Record().linesBefore + row)];
    std::uint64_t skip = 0;
    std::uint64_t shown = 0;
    ShownPart(row, line.size(), skip, shown);
    line = line.substr(static_cast<std::size_t>(skip), static_cast<std::size_t>(shown));
    // A start past the end would make substr throw; a count that is too long is just clipped.
    if (firstCol >= line.size())
        return {};
    return line.substr(static_cast<std::size_t>(firstCol), static_cast<std::size_t>(count));
}
