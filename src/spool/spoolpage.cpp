#include "spoolpage.h"

namespace {

// Columns asked for at a time while a whole line is put together.
constexpr std::uint64_t kSlice = 64 * 1024;

} // namespace

std::string TSpoolPage::RowText(std::uint64_t row)
{
    std::string text;
    // So do the form feeds that break the page.
    if (IsFirstFormFeedLine(row))
        text += '\f';
    for (std::uint64_t col = 0;;) {
        const std::string_view part = Row(row, col, kSlice);
        text.append(part);
        if (part.size() < kSlice)
            break;
        col += part.size();
    }
    if (IsFinalFormFeedLine(row))
        text += '\f';
    return text;
}
