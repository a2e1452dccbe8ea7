/*
 * Passes list requests on to the document; without one the list is empty.
 */
#include "spoollines.h"

#include "errors.h"
#include "spooldocument.h"

TLineIndex TSpoolLines::Count() const
{
    return m_document ? static_cast<TLineIndex>(m_document->LineCount()) : 0;
}

std::string TSpoolLines::Strings(TLineIndex i) const
{
    // Stops negative indexes before the cast below makes them huge line numbers.
    if (!m_document || i < 0)
        throw EListError(i);
    return m_document->Line(static_cast<std::uint64_t>(i));
}

std::vector<std::string> TSpoolLines::ToVector() const
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(Count()));
    for (std::string line : *this)
        lines.push_back(std::move(line));
    return lines;
}
