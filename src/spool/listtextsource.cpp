/*
 * Breaks the lines held in memory into pages and counts their bytes in one pass, then opens pages
 * and searches over the same list. Offsets here are line numbers from 0, so nothing is read from a
 * file.
 */
#include "listtextsource.h"

#include "linesearch.h"
#include "listpage.h"

#include <algorithm>

TPageIndexer::TComplete TListTextSource::Index() const
{
    TPageIndexer::TComplete index;
    TByteInventory& inventory = index.inventory;
    TPageRecord page;
    std::uint64_t i = 0;
    const auto count = static_cast<std::uint64_t>(m_lines.Count());
    auto endPage = [&] {
        page.endOffset = i;
        page.marks = {{0, page.offset}};
        index.pages.push_back(page);
        page.lineCount = 0;
    };
    for (std::string_view line : m_lines) {
        const char first = line.empty() ? '\0' : line.front();
        const char last = line.empty() ? '\0' : line.back();
        // A line that begins a page ends the one before it.
        if (page.lineCount && m_rule.Begins(line.size(), first))
            endPage();
        if (page.lineCount == 0) {
            page.number = index.pages.size() + 1;
            page.offset = i;
            page.linesBefore = i;
            page.longest = 0;
            page.startsWithFormFeed = m_rule.HidesFirst(line.size(), first);
        }
        ++page.lineCount;
        // The length is taken before the hidden form feeds are cut off, so it includes them.
        page.longest = std::max<std::uint64_t>(page.longest, line.size());
        page.endsWithFormFeed = m_rule.Ends(line.size(), last);
        line = m_rule.Shown(line);
        for (const char c : line) {
            const auto b = static_cast<unsigned char>(c);
            // The page is noted only when a byte value is met for the first time.
            if (!inventory.count[b]++)
                inventory.firstPage[b] = page.number;
        }
        ++i;
        // The last line closes its page even without a break; an empty list yields no pages.
        if (page.endsWithFormFeed || i == count)
            endPage();
    }
    index.lines = count;
    index.textEnd = count;
    return index;
}

std::shared_ptr<TSpoolPage> TListTextSource::OpenPage(const TPageRecord& page) const
{
    return std::make_shared<TListPage>(m_lines, page);
}

bool TListTextSource::HasTextAt(std::uint64_t offset) const
{
    return offset < static_cast<std::uint64_t>(m_lines.Count());
}

std::optional<TSearchHit> TListTextSource::Find(const TPageIndexer& index, const TSearchRequest& request,
                                                const std::atomic<bool>& cancel) const
{
    return FindInLines(m_lines, index, request, cancel);
}
