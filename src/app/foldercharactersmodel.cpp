/*
 * Answers a view's questions about the bytes found in a folder by joining the stored inventory
 * with the conversion table and the code page kept in the base class. SetInventory decides which
 * bytes have a row; after that, data turns a row into its byte with ByteAt and uses that byte to
 * index the inventory. Verdicts are worked out on each request, so they follow the table without
 * the inventory being touched. Display text and sort keys take separate branches, since the text
 * shown would often sort wrongly.
 */
#include "foldercharactersmodel.h"

#include "cellmarks.h"
#include "charactersmodel.h"
#include "codepage.h"
#include "cp1252.h"

#include <QFile>

#include <algorithm>

TFolderCharactersModel::TFolderCharactersModel(QObject* parent) : TByteRowsModel(parent) {}

void TFolderCharactersModel::SetInventory(const TFolderInventory& inventory)
{
    // Compares with the old inventory, so m_inventory must not be replaced before the loop ends. A
    // byte going from 5 occurrences to 0 clears `kept`; one going from 0 to 3 only sets its place
    // in `held`, and the rows can grow.
    bool kept = true;
    std::array<bool, 256> held{};
    for (int b = 0; b < 256; ++b) {
        kept = kept && (inventory[b].total != 0 || m_inventory[b].total == 0);
        held[static_cast<std::size_t>(b)] = inventory[b].total != 0;
    }
    // A byte that no spool holds any more starts the rows over.
    HoldBytes(held, !kept, [&] { m_inventory = inventory; });
}

// With 7 occurrences, all 7 in sequences, the answer is false; an eighth outside them makes it
// true, provided the table still asks for the byte.
bool TFolderCharactersModel::ToConvertByte(unsigned char byte) const
{
    // A byte that shows only inside control sequences is none of the text's.
    return m_table.ToConvert(byte) && m_inventory[byte].total > m_inventory[byte].inSequences;
}

// Walks the rows' bytes, not all 256, so the count agrees with the rows for which ToConvert is
// true.
int TFolderCharactersModel::ToConvertCount() const
{
    return static_cast<int>(std::count_if(m_bytes.begin(), m_bytes.end(),
                                          [this](unsigned char byte) { return ToConvertByte(byte); }));
}

int TFolderCharactersModel::columnCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFolderCharactersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const unsigned char byte = ByteAt(index.row());
    const TFolderByte& figures = m_inventory[byte];
    const auto column = static_cast<TColumn>(index.column());
    // This role and the next answer alike for every column, so a caller may ask any cell of the
    // row.
    if (role == TCharactersModel::kByteRole)
        return int(byte);
    if (role == TCharactersModel::kToConvertRole)
        return ToConvertByte(byte);
    if (role == Qt::BackgroundRole) {
        const QColor tint = m_table.Has(byte) || ToConvertByte(byte) ? MarkFor(byte, m_table) : QColor();
        // An empty variant, not an invalid colour, leaves the view its own background.
        return tint.isValid() ? QVariant(tint) : QVariant();
    }
    if (role == Qt::TextAlignmentRole)
        return column == ColDecimal || column == ColCount || column == ColSpools || column == ColInSequences
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    if (role == Qt::ToolTipRole && column == ColCharacter)
        return m_codePage->HasGlyph(byte) ? QVariant() : QStringLiteral("Carattere di controllo, senza segno proprio");
    // Tooltips of the other columns end here too, with nothing to show.
    if (role != Qt::DisplayRole && role != TCharactersModel::kSortRole)
        return {};
    const bool sorting = role == TCharactersModel::kSortRole;
    const QString spool = QFile::decodeName(QByteArray::fromStdString(figures.firstSpool));
    switch (column) {
    case ColCharacter:
        return sorting ? QVariant(int(byte)) : QVariant(QString(m_codePage->Named(byte)));
    case ColDecimal:
        return int(byte);
    case ColHex:
        // Two digits padded with zero: byte 10 shows as "0A" and sorts as the number 10.
        return sorting ? QVariant(int(byte))
                       : QVariant(QStringLiteral("%1").arg(int(byte), 2, 16, QLatin1Char('0')).toUpper());
    case ColCount:
        // Cast because QVariant has no constructor for unsigned long, which std::uint64_t is on
        // some platforms.
        return static_cast<qulonglong>(figures.total);
    case ColSpools:
        return static_cast<qulonglong>(figures.spools);
    case ColFirst:
        // By the spool's name as the list sorts it, then by page.
        return sorting ? QVariant(spool.toCaseFolded() + QChar(1) +
                                  QStringLiteral("%1").arg(figures.firstPage, 20, 10, QLatin1Char('0')))
                       : QVariant(QStringLiteral("%1:%2").arg(spool).arg(figures.firstPage));
    case ColInTable:
        return sorting ? QVariant(m_table.Has(byte))
                       : QVariant(m_table.Has(byte) ? QStringLiteral("sì") : QStringLiteral("no"));
    case ColReplacement:
        return Cp1252ToString(m_table.Replacement(byte));
    case ColInSequences:
        return static_cast<qulonglong>(figures.inSequences);
    case ColumnCount:
        break;
    }
    return {};
}

QVariant TFolderCharactersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::ToolTipRole) {
        // Indexed by TColumn, as are the titles below: a column added or moved in the enum needs
        // the same change in both arrays.
        static const QString tips[ColumnCount] = {
            QStringLiteral("Il carattere, nella code page scelta"),
            QStringLiteral("Codice decimale"),
            QStringLiteral("Codice esadecimale"),
            QStringLiteral("Quante volte compare negli spool della cartella"),
            QStringLiteral("Quanti spool della cartella lo contengono"),
            QStringLiteral("Il primo spool, nell'ordine dell'elenco, e la sua pagina che lo contiene "
                           "(doppio clic o Invio per andarci, F3 e Maiusc+F3 per le occorrenze seguenti)"),
            QStringLiteral("Se CvTable ha una voce per il carattere"),
            QStringLiteral("Il testo che lo sostituisce"),
            QStringLiteral("Quante delle occorrenze sono dentro sequenze di controllo della stampante"),
        };
        return tips[section];
    }
    if (role != Qt::DisplayRole)
        return {};
    static const QString titles[ColumnCount] = {
        QStringLiteral("Car."),       QStringLiteral("Dec"),   QStringLiteral("Hex"),
        QStringLiteral("Occorrenze"), QStringLiteral("Spool"), QStringLiteral("Prima occorrenza"),
        QStringLiteral("In tabella"), QStringLiteral("Sostituzione"), QStringLiteral("In sequenze"),
    };
    return titles[section];
}
