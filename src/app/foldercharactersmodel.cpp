#include "foldercharactersmodel.h"

#include "cellmarks.h"
#include "charactersmodel.h"
#include "codepage.h"
#include "cp1252.h"

#include <QFile>

#include <algorithm>

TFolderCharactersModel::TFolderCharactersModel(QObject* parent)
    : QAbstractTableModel(parent), m_codePage(&TCodePage::Windows1252())
{
}

void TFolderCharactersModel::SetInventory(const TFolderInventory& inventory)
{
    bool kept = true;
    for (int b = 0; b < 256 && kept; ++b)
        kept = inventory[b].total != 0 || m_inventory[b].total == 0;
    if (!kept) {
        beginResetModel();
        m_inventory = inventory;
        m_bytes.clear();
        for (int b = 0; b < 256; ++b)
            if (inventory[b].total)
                m_bytes.push_back(static_cast<unsigned char>(b));
        endResetModel();
        return;
    }
    m_inventory = inventory;
    // New bytes take their place in code order; the rows already there stay
    // selected where they are.
    for (int b = 0; b < 256; ++b) {
        if (!inventory[b].total)
            continue;
        const auto byte = static_cast<unsigned char>(b);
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

void TFolderCharactersModel::SetTable(const TTableEntries& table)
{
    if (table == m_table)
        return;
    m_table = table;
    AllRowsChanged();
}

void TFolderCharactersModel::SetCodePage(const TCodePage& codePage)
{
    if (&codePage == m_codePage)
        return;
    m_codePage = &codePage;
    AllRowsChanged();
}

void TFolderCharactersModel::AllRowsChanged()
{
    if (!m_bytes.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

int TFolderCharactersModel::ToConvertCount() const
{
    return static_cast<int>(std::count_if(m_bytes.begin(), m_bytes.end(),
                                          [this](unsigned char byte) { return m_table.ToConvert(byte); }));
}

int TFolderCharactersModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_bytes.size());
}

int TFolderCharactersModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFolderCharactersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const unsigned char byte = ByteAt(index.row());
    const TFolderByte& figures = m_inventory[byte];
    const auto column = static_cast<TColumn>(index.column());
    if (role == TCharactersModel::kByteRole)
        return int(byte);
    if (role == TCharactersModel::kToConvertRole)
        return m_table.ToConvert(byte);
    if (role == Qt::BackgroundRole) {
        const QColor tint = MarkFor(byte, m_table);
        return tint.isValid() ? QVariant(tint) : QVariant();
    }
    if (role == Qt::TextAlignmentRole)
        return column == ColDecimal || column == ColCount || column == ColSpools
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    if (role == Qt::ToolTipRole && column == ColCharacter)
        return m_codePage->HasGlyph(byte) ? QVariant() : QStringLiteral("Carattere di controllo, senza segno proprio");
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
        return sorting ? QVariant(int(byte))
                       : QVariant(QStringLiteral("%1").arg(int(byte), 2, 16, QLatin1Char('0')).toUpper());
    case ColCount:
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
        };
        return tips[section];
    }
    if (role != Qt::DisplayRole)
        return {};
    static const QString titles[ColumnCount] = {
        QStringLiteral("Car."),       QStringLiteral("Dec"),   QStringLiteral("Hex"),
        QStringLiteral("Occorrenze"), QStringLiteral("Spool"), QStringLiteral("Prima occorrenza"),
        QStringLiteral("In tabella"), QStringLiteral("Sostituzione"),
    };
    return titles[section];
}
