#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QTableView>

class QAbstractTableModel;
class QSortFilterProxyModel;
struct TSequenceTally;

// The second tab of the "Caratteri" panel while control sequences are
// chosen: every kind of sequence of the spool (its name with "#" for a
// data length), how many there are and the first page that holds one,
// sortable by any column. A double click or Enter on a row asks for its
// first page.
class TSequenceList : public QTableView {
    Q_OBJECT

public:
    enum TColumn { ColSequence, ColCount, ColFirstPage, ColumnCount };

    explicit TSequenceList(QWidget* parent = nullptr);

    void SetTallies(std::shared_ptr<const std::vector<TSequenceTally>> tallies);
    int RowCount() const;

signals:
    void PageChosen(std::uint64_t page);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ChooseCurrent();

    QAbstractTableModel* m_model;
    QSortFilterProxyModel* m_sorted;
};
