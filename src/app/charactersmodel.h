#pragma once

#include "byteinventory.h"
#include "byterowsmodel.h"

#include <vector>

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

class TCodePage;

// The rows of the "Caratteri" panel: one per distinct byte of the spool
// text, in code order, with its character in the display code page, its
// code, how often it occurs, the first page holding it, whether CvTable has
// an entry for it and the replacement. Sorting and the filter are the
// proxy's (TCharactersFilter).
class TCharactersModel : public TByteRowsModel {
    Q_OBJECT

public:
    // ColInSequences: how many of the occurrences lie inside control
    // sequences, when sequences are chosen (the view shows it beside ColCount).
    enum TColumn {
        ColCharacter,
        ColDecimal,
        ColHex,
        ColCount,
        ColFirstPage,
        ColInTable,
        ColReplacement,
        ColInSequences,
        ColumnCount
    };
    // What a column sorts by: numbers as numbers.
    static constexpr int kSortRole = Qt::UserRole;
    static constexpr int kByteRole = Qt::UserRole + 1;
    // Whether the row's byte is to convert: what "Solo da convertire" keeps.
    static constexpr int kToConvertRole = Qt::UserRole + 2;

    explicit TCharactersModel(QObject* parent = nullptr);

    // The figures of the spool shown. Rows of bytes seen for the first time
    // are inserted; figures that shrank (another spool) start the rows over.
    void SetInventory(const TByteInventory& inventory);
    const TByteInventory& Inventory() const { return m_inventory; }
    // The row's byte is one the table must still learn (TTableEntries::ToConvert)
    // and shows outside control sequences.
    bool ToConvert(int row) const;
    // How many rows are to convert.
    int ToConvertCount() const;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool ToConvertByte(unsigned char byte) const;

    TByteInventory m_inventory;
};

// The panel's order and filter: sorted by any column, and "Solo da
// convertire" keeping the rows to convert (kToConvertRole), of either scope.
class TCharactersFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit TCharactersFilter(QObject* parent = nullptr);
    void SetOnlyToConvert(bool on);
    bool OnlyToConvert() const { return m_onlyToConvert; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool m_onlyToConvert = false;
};
