#pragma once

#include <QStyledItemDelegate>

// Draws a cell as usual, followed by the cell's note (the model's
// TKeyValueModel::NoteRole) in a dimmer italic, where it has one.
class TNoteCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
