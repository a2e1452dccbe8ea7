#pragma once

#include "tableentries.h"

#include <array>
#include <functional>
#include <vector>

#include <QAbstractTableModel>

class TCodePage;

// The rows of a " Caratteri" list: one per distinct byte held, in code
// order, shown through the display code page and judged against the table.
// A change of the table or the code page changes no row, only what the
// rows say.
class TByteRowsModel : public QAbstractTableModel {
public:
    void SetTable(const TTableEntries& table);
    void SetCodePage(const TCodePage& codePage);

    unsigned char ByteAt(int row) const { return m_bytes[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;

protected:
    explicit TByteRowsModel(QObject* parent);

    // The rows become the bytes `held` marks. Unless `startOver`, a byte
    // held for the first time is inserted where it belongs and the rows
    // already there stay (and stay selected); with it, the rows start over.
    // `assign` stores the new figures, inside the reset when there is one.
    void HoldBytes(const std::array<bool, 256>& held, bool startOver, const std::function<void()>& assign);
    // Every cell of every row may say something else.
    void AllRowsChanged();

    TTableEntries m_table;
    const TCodePage* m_codePage;
    std::vector<unsigned char> m_bytes; // of the rows
};
