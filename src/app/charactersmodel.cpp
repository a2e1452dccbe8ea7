/*
 * Turns the byte counts of a spool's text into table cells, and filters and sorts those rows
 * through a proxy. SetInventory compares new counts with the stored ones to decide whether the
 * rows can stay, then the base class updates them and announces the change. Cells are computed on
 * demand in data() from the inventory, the table and the code page. The proxy sees the model only
 * through its roles, so the filter and the tint share one test, ToConvertByte.
 */
#include "charactersmodel.h"

#include "cellmarks.h"
#include "codepage.h"
#include "cp1252.h"

#include <algorithm>

TCharactersModel::TCharactersModel(QObject* parent) : TByteRowsModel(parent) {}

void TCharactersModel::SetInventory(const TByteInventory& inventory)
{
    bool grew = true;
    std::array<bool, 256> held{};
    for (int b = 0; b < 256; ++b) {
        // Equal counts pass, so a repeated inventory keeps the rows. A single count that falls,
        // say from 5 to 3, forces a reset; this includes a fall to 0, whose row the inserting path
        // would leave behind.
        grew = grew && inventory.count[b] >= m_inventory.count[b];
        held[static_cast<std::size_t>(b)] = inventory.count[b] != 0;
    }
    // Figures that shrank belong to another spool.
    HoldBytes(held, !grew, [&] { m_inventory = inventory; });
}

// The inside figures matter only when the inventory carries a list of sequences. Then a byte
// counted 5 times with 5 inside is not to convert, while 5 with 4 inside still can be.
bool TCharactersModel::ToConvertByte(unsigned char byte) const
{
    // A byte that shows only inside control sequences is none of the text's.
    return m_table.ToConvert(byte) &&
           (!m_inventory.sequences || m_inventory.count[byte] > m_inventory.inSequences[byte]);
}

bool TCharactersModel::ToConvert(int row) const { return ToConvertByte(ByteAt(row)); }

// Counted over the model's own rows, so the proxy's filter does not affect the result.
int TCharactersModel::ToConvertCount() const
{
    int count = 0;
    for (const unsigned char byte : m_bytes)
        count += ToConvertByte(byte) ? 1 : 0;
    return count;
}

int TCharactersModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TCharactersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const unsigned char byte = ByteAt(index.row());
    const auto column = static_cast<TColumn>(index.column());
    // Both custom roles are answered before the column is looked at, so any cell of the row gives
    // the same value.
    if (role == kByteRole)
        return int(byte);
    if (role == kToConvertRole)
        return ToConvertByte(byte);
    if (role == Qt::BackgroundRole) {
        // A byte that shows only inside sequences is no character to convert.
        const QColor tint = m_table.Has(byte) || ToConvertByte(byte) ? MarkFor(byte, m_table) : QColor();
        // An empty variant leaves the background to the view; an invalid colour must not reach it
        // as a value.
        return tint.isValid() ? QVariant(tint) : QVariant();
    }
    if (role == Qt::TextAlignmentRole)
        return column == ColDecimal || column == ColCount || column == ColFirstPage || column == ColInSequences
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    if (role == Qt::ToolTipRole && column == ColCharacter)
        return m_codePage->HasGlyph(byte) ? QVariant() : QStringLiteral("Carattere di controllo, senza segno proprio");
    if (role != Qt::DisplayRole && role != kSortRole)
        return {};
    const bool sorting = role == kSortRole;
    switch (column) {
    case ColCharacter:
        // Sorts by code, not by the name shown.
        return sorting ? QVariant(int(byte)) : QVariant(QString(m_codePage->Named(byte)));
    case ColDecimal:
        return int(byte);
    case ColHex:
        // Two digits padded with a zero: byte 10 shows as 0A.
        return sorting ? QVariant(int(byte)) : QVariant(QStringLiteral("%1").arg(int(byte), 2, 16, QLatin1Char('0')).toUpper());
    case ColCount:
        // The cast gives QVariant an unsigned 64-bit type it holds directly and the proxy compares
        // as a number.
        return static_cast<qulonglong>(m_inventory.count[byte]);
    case ColFirstPage:
        return static_cast<qulonglong>(m_inventory.firstPage[byte]);
    case ColInTable:
        return sorting ? QVariant(m_table.Has(byte)) : QVariant(m_table.Has(byte) ? QStringLiteral("sì") : QStringLiteral("no"));
    case ColReplacement:
        return Cp1252ToString(m_table.Replacement(byte));
    case ColInSequences:
        return static_cast<qulonglong>(m_inventory.inSequences[byte]);
    case ColumnCount:
        break;
    }
    return {};
}

QVariant TCharactersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::ToolTipRole) {
        // The texts are looked up by section, so their order must follow TColumn. A column added
        // without a text here would get an empty string.
        static const QString tips[ColumnCount] = {
            QStringLiteral("Il carattere, nella code page scelta"),
            QStringLiteral("Codice decimale"),
            QStringLiteral("Codice esadecimale"),
            QStringLiteral("Quante volte compare nel testo dello spool"),
            QStringLiteral("La prima pagina che lo contiene (doppio clic o Invio per andarci)"),
            QStringLiteral("Se CvTable ha una voce per il carattere"),
            QStringLiteral("Il testo che lo sostituisce"),
            QStringLiteral("Quante delle occorrenze sono dentro sequenze di controllo della stampante"),
        };
        return section >= 0 && section < ColumnCount ? tips[section] : QVariant();
    }
    if (role != Qt::DisplayRole)
        return {};
    static const QString titles[ColumnCount] = {
        QStringLiteral("Car."),         QStringLiteral("Dec"),       QStringLiteral("Hex"),
        QStringLiteral("Occorrenze"),   QStringLiteral("Prima pagina"), QStringLiteral("In tabella"),
        QStringLiteral("Sostituzione"), QStringLiteral("In sequenze"),
    };
    return section >= 0 && section < ColumnCount ? titles[section] : QVariant();
}

TCharactersFilter::TCharactersFilter(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSortRole(TCharactersModel::kSortRole);
    // Makes the proxy sort again when the source announces changed cells or new rows, so rows find
    // their place as counts grow.
    setDynamicSortFilter(true);
}

void TCharactersFilter::SetOnlyToConvert(bool on)
{
    if (on == m_onlyToConvert)
        return;
    m_onlyToConvert = on;
    // The source has not changed, so the proxy must be told to test its rows again.
    invalidateFilter();
}

bool TCharactersFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Column 0 serves for the whole row, since the role's answer does not depend on the column.
    return !m_onlyToConvert ||
           sourceModel()->index(sourceRow, 0, sourceParent).data(TCharactersModel::kToConvertRole).toBool();
}
