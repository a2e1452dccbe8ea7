/*
 * Keeps an ascending list of distinct byte values as table rows and tells Qt's views how it
 * changes. Derived models hand over new figures through HoldBytes, which either resets the rows or
 * inserts the missing ones. A new table or code page alters no row and only announces changed
 * cells.
 */
#include "byterowsmodel.h"

#include "codepage.h"

#include <algorithm>

TByteRowsModel::TByteRowsModel(QObject* parent) : QAbstractTableModel(parent), m_codePage(&TCodePage::Windows1252())
{
}

void TByteRowsModel::SetTable(const TTableEntries& table)
{
    if (table == m_table)
        return;
    m_table = table;
    AllRowsChanged();
}

void TByteRowsModel::SetCodePage(const TCodePage& codePage)
{
    if (&codePage == m_codePage)
        return;
    // Only the address is kept, so the code page must outlive its use here.
    m_codePage = &codePage;
    AllRowsChanged();
}

int TByteRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_bytes.size());
}

void TByteRowsModel::HoldBytes(const std::array<bool, 256>& held, bool startOver,
                               const std::function<void()>& assign)
{
    if (startOver) {
        beginResetModel();
        assign();
        m_bytes.clear();
        for (int b = 0; b < 256; ++b)
            if (held[static_cast<std::size_t>(b)])
                m_bytes.push_back(static_cast<unsigned char>(b));
        endResetModel();
        return;
    }
    // The figures go in first, because a view or proxy may read a new row's cells as soon as it is
    // announced.
    assign();
    for (int b = 0; b < 256; ++b) {
        if (!held[static_cast<std::size_t>(b)])
            continue;
        const auto byte = static_cast<unsigned char>(b);
        // With rows 0x41 and 0x43, byte 0x42 goes in at row 1. Bytes no longer held keep their
        // rows here, so dropping one takes a start over.
        const auto at = std::lower_bound(m_bytes.begin(), m_bytes.end(), byte);
        if (at != m_bytes.end() && *at == byte)
            continue;
        const int row = static_cast<int>(at - m_bytes.begin());
        beginInsertRows({}, row, row);
        m_bytes.insert(at, byte);
        endInsertRows();
    }
    AllRowsChanged();
}

void TByteRowsModel::AllRowsChanged()
{
    if (!m_bytes.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}
