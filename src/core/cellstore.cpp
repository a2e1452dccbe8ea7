#include "cellstore.h"

#include <cstring>

namespace {

// Buffers larger than this are given back when the store is cleared rather
// than kept for the next page: a page of a million rows should not pin its
// memory for the pages of sixty rows that follow it.
constexpr std::size_t kKeepOnClear = std::size_t{1} << 20;

} // namespace

TCellStore::TSpan& TCellStore::EnsureRow(int row)
{
    if (m_rows.Size() <= static_cast<std::size_t>(row)) {
        const std::size_t from = m_rows.Size();
        const std::size_t count = static_cast<std::size_t>(row) + 1 - from;
        TSpan* added = m_rows.Spare(count);
        for (std::size_t i = 0; i < count; ++i)
            added[i] = TSpan{0, 0};
        m_rows.Commit(count);
    }
    return m_rows[static_cast<std::size_t>(row)];
}

void TCellStore::Fill(TSpan& span, std::size_t len)
{
    if (span.Len() == 0 && len > 0)
        ++m_filledRows;
    else if (span.Len() > 0 && len == 0)
        --m_filledRows;
}

void TCellStore::Empty(TSpan& span)
{
    Fill(span, 0);
    span = TSpan{0, 0};
}

// A shared row becomes a row of its own with the same bytes.
void TCellStore::MakeOwn(TSpan& span)
{
    const std::size_t len = span.Len();
    const char* shared = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(span.pos));
    const std::size_t pos = m_bytes.Size();
    m_bytes.Resize(pos + len);
    std::memcpy(m_bytes.Data() + pos, shared, len);
    span = TSpan{pos, len};
}

// Gives an own row room for `len` bytes at the end of the buffer, keeping its
// bytes and zeroing the new ones.
void TCellStore::Relocate(TSpan& span, std::size_t len)
{
    const std::size_t oldLen = span.Len();
    Fill(span, len);
    if (span.pos + oldLen == m_bytes.Size()) {
        m_bytes.Resize(span.pos + len);
    } else {
        const std::size_t pos = m_bytes.Size();
        m_bytes.Resize(pos + len);
        if (oldLen)
            std::memmove(m_bytes.Data() + pos, m_bytes.Data() + span.pos, oldLen);
        span.pos = pos;
    }
    std::memset(m_bytes.Data() + span.pos + oldLen, 0, len - oldLen);
    span.lenAndFlag = len;
}

void TCellStore::SetCell(int col, int row, char byte)
{
    if (col < 0 || row < 0)
        return;
    // EnsureRow may move the table of rows; take the reference afterwards.
    EnsureRow(row);
    TSpan& span = m_rows[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(col) >= span.Len() && byte == '\0')
        return;
    if (span.Shared())
        MakeOwn(span);
    if (static_cast<std::size_t>(col) >= span.Len())
        Relocate(span, static_cast<std::size_t>(col) + 1);
    m_bytes.Data()[span.pos + static_cast<std::size_t>(col)] = byte;
}

void TCellStore::SetRow(int row, std::string_view bytes)
{
    if (row < 0)
        return;
    EnsureRow(row);
    TSpan& span = m_rows[static_cast<std::size_t>(row)];
    if (span.Shared() || bytes.size() > span.Len()) {
        // The old bytes are all overwritten or dropped: none need keeping.
        Empty(span);
        Fill(span, bytes.size());
        span = TSpan{m_bytes.Size(), bytes.size()};
        m_bytes.Resize(span.pos + bytes.size());
    }
    if (!bytes.empty())
        std::memcpy(m_bytes.Data() + span.pos, bytes.data(), bytes.size());
    if (span.Len() > bytes.size())
        std::memset(m_bytes.Data() + span.pos + bytes.size(), 0, span.Len() - bytes.size());
}

void TCellStore::ShareRow(int row, std::string_view bytes)
{
    if (row < 0)
        return;
    EnsureRow(row);
    TSpan& span = m_rows[static_cast<std::size_t>(row)];
    Fill(span, bytes.size());
    span = bytes.empty() ? TSpan{0, 0}
                         : TSpan{static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(bytes.data())),
                                 bytes.size() | TSpan::kShared};
}

void TCellStore::ClearRow(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.Size())
        return;
    TSpan& span = m_rows[static_cast<std::size_t>(row)];
    if (span.Len() == 0)
        return;
    Empty(span);
    if (m_filledRows == 0)
        Clear();
}

void TCellStore::Clear()
{
    if (m_rows.CapacityBytes() > kKeepOnClear)
        m_rows.Release();
    else
        m_rows.Clear();
    if (m_bytes.Capacity() > kKeepOnClear)
        m_bytes.Release();
    else
        m_bytes.Clear();
    m_filledRows = 0;
}
