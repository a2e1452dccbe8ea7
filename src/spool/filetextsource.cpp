#include "filetextsource.h"

#include "bytesource.h"
#include "filepage.h"
#include "filesearch.h"

std::shared_ptr<TSpoolPage> TFileTextSource::OpenPage(const TPageRecord& page) const
{
    return std::make_shared<TFilePage>(m_source, page, m_rule, m_nulsInText);
}

bool TFileTextSource::HasTextAt(std::uint64_t offset) const
{
    if (offset >= m_textLimit)
        return false;
    char byte = '\0';
    // A NUL that the text holds lies before where the index saw it end,
    // which the caller rules out.
    return m_source.ReadAt(offset, &byte, 1) == 1 && (byte != '\0' || m_nulsInText);
}

std::optional<TSearchHit> TFileTextSource::Find(const TPageIndexer& index, const TSearchRequest& request,
                                                const std::atomic<bool>& cancel) const
{
    return FindInFile(m_source, index, request, cancel);
}
