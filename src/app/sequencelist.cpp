/*
 * Shows the tallies of a spool's control sequences as a sortable table and turns a double click or
 * Enter into a request for a page. A private model reads a shared, constant vector of tallies; a
 * proxy sorts it, and the view sees only the proxy. Row numbers from the view are therefore proxy
 * rows and must be mapped back before they index the tallies.
 */
#include "sequencelist.h"

#include "byteinventory.h"
#include "errorbox.h"
#include "guardedconnect.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSortFilterProxyModel>

namespace {

// The role the proxy compares by; it yields the same values as the display role, with counts and
// pages as numbers, so 9 sorts before 10.
constexpr int kSortRole = Qt::UserRole;

class TSequenceModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetTallies(std::shared_ptr<const std::vector<TSequenceTally>> tallies)
    {
        // The swap sits inside a model reset because the number of rows may change with it; the
        // view and the proxy then drop the indexes they hold.
        beginResetModel();
        m_tallies = std::move(tallies);
        endResetModel();
    }
    // Unchecked: the tallies must be set and `row` must lie below rowCount().
    const TSequenceTally& At(int row) const { return (*m_tallies)[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A table's cells have no children, so a valid parent has no rows. Before the first
        // SetTallies the pointer is null and the table is empty.
        return parent.isValid() || !m_tallies ? 0 : static_cast<int>(m_tallies->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : TSequenceList::ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const TSequenceTally& tally = At(index.row());
        if (role == Qt::TextAlignmentRole)
            return index.column() == TSequenceList::ColSequence ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter))
                                                                : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        if (role != Qt::DisplayRole && role != kSortRole)
            return {};
        switch (index.column()) {
        case TSequenceList::ColSequence:
            return QString::fromUtf8(tally.key.data(), static_cast<qsizetype>(tally.key.size()));
        case TSequenceList::ColCount:
            return static_cast<qulonglong>(tally.count);
        case TSequenceList::ColFirstPage:
            return static_cast<qulonglong>(tally.firstPage);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const QString titles[TSequenceList::ColumnCount] = {
            QStringLiteral("Sequenza"), QStringLiteral("Quante"), QStringLiteral("Prima pagina")};
        return section >= 0 && section < TSequenceList::ColumnCount ? titles[section] : QVariant();
    }

private:
    std::shared_ptr<const std::vector<TSequenceTally>> m_tallies;
};

} // namespace

TSequenceList::TSequenceList(QWidget* parent)
    : QTableView(parent), m_model(new TSequenceModel(this)), m_sorted(new QSortFilterProxyModel(this))
{
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(kSortRole);
    setModel(m_sorted);
    setSortingEnabled(true);
    sortByColumn(ColSequence, Qt::AscendingOrder);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves the focus out of the list instead of from cell to cell.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(ColSequence, QHeaderView::Stretch);
    setToolTip(QStringLiteral("Le sequenze di controllo dello spool, con \"#\" per la lunghezza dei dati: "
                              "doppio clic o Invio per andare alla prima pagina che ne contiene una"));
    ConnectGuarded(this, &QAbstractItemView::doubleClicked, this, [this] { ChooseCurrent(); });
}

void TSequenceList::SetTallies(std::shared_ptr<const std::vector<TSequenceTally>> tallies)
{
    // The member has the base type because the model's class is local to this source; the
    // constructor creates no other kind, so the cast holds.
    static_cast<TSequenceModel*>(m_model)->SetTallies(std::move(tallies));
}

int TSequenceList::RowCount() const { return m_sorted->rowCount(); }

void TSequenceList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // An event handler is called straight from Qt, which exceptions must not cross, so the
        // choice runs under Guarded here, as the double click does through its connection.
        Guarded([this] { ChooseCurrent(); });
        return;
    }
    QTableView::keyPressEvent(event);
}

void TSequenceList::ChooseCurrent()
{
    // Sorted by count, the top row of the view may be row 7 of the tallies: the mapping gives 7.
    // With no current row the mapped index is invalid and nothing is asked for.
    const QModelIndex current = m_sorted->mapToSource(currentIndex());
    if (!current.isValid())
        return;
    emit PageChosen(static_cast<TSequenceModel*>(m_model)->At(current.row()).firstPage);
}
