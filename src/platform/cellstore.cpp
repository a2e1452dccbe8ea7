#include "cellstore.h"

#include <cstring>

TCellStore::TSpan& TCellStore::EnsureRow(int row)
{
    while (m_rows.Size() <= static_cast<std::size_t>(row))
        m_rows.PushBack(TSpan{m_bytes.Size(), 0});
    return m_rows[static_cast<std::size_t>(row)];
}

// Gives the row room for `len` bytes at the end of the buffer, keeping its
// bytes and zeroing the new ones.
void TCellStore::Relocate(TSpan& span, std::size_t len)
{
    const std::size_t oldLen = span.len;
    if (oldLen == 0 && len > 0)
        ++m_filledRows;
    if (span.pos + span.len == m_bytes.Size()) {
        m_bytes.Resize(span.pos + len);
    } else {
        const std::size_t pos = m_bytes.Size();
        m_bytes.Resize(pos + len);
        if (oldLen)
            std::memmove(m_bytes.Data() + pos, m_bytes.Data() + span.pos, oldLen);
        span.pos = pos;
    }
    std::memset(m_bytes.Data() + span.pos + oldLen, 0, len - oldLen);
    span.len = len;
}

void TCellStore::SetCell(int col, int row, char byte)
{
    if (col < 0 || row < 0)
        return;
    // EnsureRow may move the table of rows; take the reference afterwards.
    EnsureRow(row);
    TSpan& span = m_rows[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(col) >= span.len) {
        if (byte == '\0')
            return;
        Relocate(span, static_cast<std::size_t>(col) + 1);
    }
    m_bytes.Data()[span.pos + static_cast<std::size_t>(col)] = byte;
}

void TCellStore::SetRow(int row, std::string_view bytes)
{
    if (row < 0)
        return;
    EnsureRow(row);
    TSpan& span = m_rows[static_cast<std::size_t>(row)];
    if (bytes.size() > span.len) {
        if (span.len) {
            --m_filledRows; // its old bytes are all overwritten: no need to keep them
            span.len = 0;
        }
        Relocate(span, bytes.size());
    }
    if (!bytes.empty())
        std::memcpy(m_bytes.Data() + span.pos, bytes.data(), bytes.size());
    if (span.len > bytes.size())
        std::memset(m_bytes.Data() + span.pos + bytes.size(), 0, span.len - bytes.size());
}

void TCellStore::ClearRow(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.Size())
        return;
    TSpan& span = m_rows[static_cast<std::size_t>(row)];
    if (span.len == 0)
        return;
    span.len = 0;
    if (--m_filledRows == 0)
        Clear();
}

void TCellStore::Clear()
{
    m_rows.Clear();
    m_bytes.Clear();
    m_filledRows = 0;
}
