#include "spoollines.h"

#include "errors.h"
#include "spooldocument.h"

long long TSpoolLines::Count() const
{
    return m_document ? static_cast<long long>(m_document->LineCount()) : 0;
}

std::string TSpoolLines::Strings(long long i) const
{
    if (!m_document || i < 0)
        throw EListError(i);
    return m_document->Line(static_cast<std::uint64_t>(i));
}

std::vector<std::string> TSpoolLines::ToVector() const
{
    std::vector<std::string> lines;
    const long long count = Count();
    lines.reserve(static_cast<std::size_t>(count));
    for (long long i = 0; i < count; ++i)
        lines.push_back(Strings(i));
    return lines;
}
