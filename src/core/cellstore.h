#pragma once

#include "bytebuffer.h"
#include "podarray.h"

#include <cstdint>
#include <string_view>

// The texts of a grid whose cells hold nothing or one byte: each row is a run
// of bytes, byte 0 meaning an empty cell. A row either owns its bytes, kept
// in one shared buffer, or shares bytes that its owner keeps (a page of a
// document shown as it is, without copying it); writing a cell of a shared
// row first gives the row its own copy. Cells outside the grid's current
// bounds keep their bytes.
class TCellStore {
public:
    // 0 for an empty cell.
    char Cell(int col, int row) const
    {
        const std::string_view r = Row(row);
        return col >= 0 && static_cast<std::size_t>(col) < r.size() ? r[static_cast<std::size_t>(col)] : '\0';
    }
    // The stored bytes of a row, possibly shorter or longer than the grid.
    std::string_view Row(int row) const
    {
        if (row < 0 || static_cast<std::size_t>(row) >= m_rows.Size())
            return {};
        const TSpan& s = m_rows[static_cast<std::size_t>(row)];
        if (s.Shared())
            return {reinterpret_cast<const char*>(static_cast<std::uintptr_t>(s.pos)), s.Len()};
        return {m_bytes.Data() + s.pos, s.Len()};
    }
    int StoredRows() const { return static_cast<int>(m_rows.Size()); }

    void SetCell(int col, int row, char byte);
    // Row `row` takes a copy of `bytes` as its cells 0..size-1 (cells past
    // them empty).
    void SetRow(int row, std::string_view bytes);
    // Row `row` shows `bytes` as its cells without copying them. The caller
    // keeps them alive and unchanged until the row is set or cleared again,
    // or the store is cleared.
    void ShareRow(int row, std::string_view bytes);
    void ClearRow(int row);
    // Empties every row; large buffers are given back to the system.
    void Clear();

private:
    struct TSpan {
        static constexpr std::uint64_t kShared = std::uint64_t{1} << 63;
        std::uint64_t pos;        // offset in m_bytes, or the address of shared bytes
        std::uint64_t lenAndFlag; // length, with kShared for shared bytes

        bool Shared() const { return (lenAndFlag & kShared) != 0; }
        std::size_t Len() const { return static_cast<std::size_t>(lenAndFlag & ~kShared); }
    };
    TSpan& EnsureRow(int row);
    void Relocate(TSpan& span, std::size_t len);
    void MakeOwn(TSpan& span);
    void Fill(TSpan& span, std::size_t len);
    void Empty(TSpan& span);

    TByteBuffer m_bytes;
    TPodArray<TSpan> m_rows;
    // Rows holding bytes; when the last is cleared the buffer is reused from its start.
    std::size_t m_filledRows = 0;
};
