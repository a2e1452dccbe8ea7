#pragma once

#include "byterowsmodel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QAbstractTableModel>

class TCodePage;

// What the spools of a folder hold of one byte: how often it occurs in all
// of them, how many hold it, and its first occurrence, in the first spool of
// the list's order that holds it.
//
// With control sequences looked for, `inSequences` of the occurrences lie
// inside them, and the first occurrence is the first outside them (the
// first of all for a byte that shows only inside them).
struct TFolderByte {
    std::uint64_t total = 0;
    std::uint64_t inSequences = 0;
    std::uint32_t spools = 0;
    std::string firstSpool; // the file's name, as the file system's bytes
    std::uint64_t firstPage = 0;
    bool firstOutside = false;

    bool operator==(const TFolderByte&) const = default;
};
using TFolderInventory = std::array<TFolderByte, 256>;

// The rows of the " Caratteri" panel for the whole folder: one per distinct
// byte of any spool, in code order, with its character in the display code
// page, its code, its occurrences in all the spools, how many spools hold
// it, its first occurrence as NAME:PAGE, whether CvTable has an entry for
// it and the replacement. The figures follow the folder's count as it
// grows; a change of the table changes no figure, only the verdicts.
class TFolderCharactersModel : public TByteRowsModel {
    Q_OBJECT

public:
    enum TColumn {
        ColCharacter,
        ColDecimal,
        ColHex,
        ColCount,
        ColSpools,
        ColFirst,
        ColInTable,
        ColReplacement,
        ColInSequences, // shown beside ColCount while control sequences are chosen
        ColumnCount
    };

    explicit TFolderCharactersModel(QObject* parent = nullptr);

    // Rows of bytes seen for the first time are inserted, the others keep
    // their place; rows whose byte no spool holds any more start the rows
    // over.
    void SetInventory(const TFolderInventory& inventory);
    const TFolderInventory& Inventory() const { return m_inventory; }
    // The row's byte is one the table must still learn, and shows outside
    // control sequences in some spool.
    bool ToConvert(int row) const { return ToConvertByte(ByteAt(row)); }
    int ToConvertCount() const;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool ToConvertByte(unsigned char byte) const;

    TFolderInventory m_inventory;
};
