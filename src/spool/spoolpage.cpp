#include "spoolpage.h"

namespace {

// Columns asked for at a time while a whole line is put together.
constexpr std::uint64_t kSlice = 64 * 1024;

} // namespace

std::string TSpoolPage::RowText(std::uint64_t row)
{
    std::string text;
    for (std::uint64_t col = 0;;) {
        const std::string_view part = Row(row, col, kSlice);
        text.append(part);
        if (part.size() < kSlice)
            break;
        col += part.size();
    }
    // The form feed that ends the page belongs to the line.
    if (IsFinalFormFeedLine(row))
        text += '\f';
    return text;
}
