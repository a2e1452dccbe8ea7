/*
 * Shows a string list as a two-column Qt table whose value column fills the width the key column
 * leaves. The model keeps no cells: data splits the line each time it is asked, so a change to the
 * lines reaches the view through a model reset. Resizing the view or its key column leads to
 * FitValueColumn.
 */
#include "valuelisteditor.h"

#include "cp1252.h"

#include <QHeaderView>

TKeyValueModel::TKeyValueModel(QObject* parent) : QAbstractTableModel(parent) {}

void TKeyValueModel::SetStrings(TStringList lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

void TKeyValueModel::Reload()
{
    // The lines have already changed by now; the reset makes attached views ask for the row count
    // and cells afresh.
    beginResetModel();
    endResetModel();
}

void TKeyValueModel::SetTitles(const QString& key, const QString& value)
{
    m_titles[0] = key;
    m_titles[1] = value;
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

int TKeyValueModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children here.
    return parent.isValid() ? 0 : std::max(1, m_lines.Count());
}

int TKeyValueModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TKeyValueModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // This also covers the one row shown for an empty list, where m_lines[0] would throw.
    if (!index.isValid() || index.row() >= m_lines.Count())
        return QString();
    const std::string_view line = m_lines[index.row()];
    const auto eq = line.find('=');
    if (index.column() == 0)
        return Cp1252ToString(eq == std::string_view::npos ? std::string_view() : line.substr(0, eq));
    return Cp1252ToString(eq == std::string_view::npos ? line : line.substr(eq + 1));
}

QVariant TKeyValueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
        return m_titles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

TValueListEditor::TValueListEditor(QWidget* parent) : QTableView(parent), m_model(new TKeyValueModel(this))
{
    setModel(m_model);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    setShowGrid(true);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    SetDefaultRowHeight(18);
    // Section 1 is left out, since FitValueColumn itself resizes it.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int) {
        if (section == 0)
            FitValueColumn();
    });
}

void TValueListEditor::SetShowTitles(bool show) { horizontalHeader()->setVisible(show); }

void TValueListEditor::SetColWidths(int key, int value)
{
    // A new key width refits the value column through the signal above, so the value width has to
    // be set second; it holds until the next refit.
    setColumnWidth(0, key);
    setColumnWidth(1, value);
}

void TValueListEditor::SetDefaultRowHeight(int height)
{
    // The minimum is lowered first, as Qt would otherwise raise a small height to it.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

int TValueListEditor::KeyColWidth() const { return columnWidth(0); }
int TValueListEditor::ValueColWidth() const { return columnWidth(1); }

void TValueListEditor::resizeEvent(QResizeEvent* event)
{
    // The base class lays out the headers and scroll bars first, so that the viewport width is
    // current when it is read.
    QTableView::resizeEvent(event);
    FitValueColumn();
}

void TValueListEditor::FitValueColumn()
{
    // Setting a width can cause another resize that leads back here; the flag ends that nested
    // call.
    if (m_fitting)
        return;
    m_fitting = true;
    // A viewport of 300 with a key column of 100 gives 198; a key column wider than the viewport
    // gives 0.
    setColumnWidth(1, std::max(0, viewport()->width() - columnWidth(0) - 2));
    m_fitting = false;
}
