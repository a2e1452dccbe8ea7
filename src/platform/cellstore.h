#pragma once

#include "bytebuffer.h"
#include "podarray.h"

#include <cstdint>
#include <string_view>

// The texts of a grid whose cells hold nothing or one byte: each row is a run
// of bytes in one shared buffer, byte 0 meaning an empty cell. A row filled
// once, as a page is built, costs its bytes and 16 bytes of bookkeeping.
// Cells outside the grid's current bounds keep their bytes.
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
        return {m_bytes.Data() + s.pos, s.len};
    }
    int StoredRows() const { return static_cast<int>(m_rows.Size()); }

    void SetCell(int col, int row, char byte);
    // Row `row` takes `bytes` as its cells 0..size-1 (cells past them empty).
    void SetRow(int row, std::string_view bytes);
    void ClearRow(int row);
    void Clear();

private:
    struct TSpan {
        std::uint64_t pos;
        std::uint64_t len;
    };
    TSpan& EnsureRow(int row);
    void Relocate(TSpan& span, std::size_t len);

    TByteBuffer m_bytes;
    TPodArray<TSpan> m_rows;
    // Rows holding bytes; when the last is cleared the buffer is reused from its start.
    std::size_t m_filledRows = 0;
};
