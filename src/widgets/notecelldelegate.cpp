/*
 * Lets the base class paint the cell, then writes the note into the room left beside the text,
 * working out that room from the same style options.
 */
#include "notecelldelegate.h"

#include "errorbox.h"
#include "keyvaluemodel.h"

#include <QApplication>
#include <QPainter>

void TNoteCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    Guarded([&] {
        const QString note = index.data(TKeyValueModel::NoteRole).toString();
        if (note.isEmpty())
            return;
        // The base class fills in its own copy of the options, so the text and font have to be
        // fetched again here.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        // The text's margin counts on both sides, plus a gap of 4: text 50 wide with margin 3 puts
        // the note 60 in.
        QRect noteRect = textRect.adjusted(opt.fontMetrics.horizontalAdvance(opt.text) + 2 * margin + 4, 0, 0, 0);
        if (noteRect.width() <= 0)
            return;
        QFont font = opt.font;
        font.setItalic(true);
        const QPalette::ColorRole role = opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
        QColor color = opt.palette.color(role);
        color.setAlphaF(0.6f);
        painter->save();
        painter->setFont(font);
        painter->setPen(color);
        // Shortened by the italic font's widths, since that font draws it.
        painter->drawText(noteRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(note, Qt::ElideRight, noteRect.width()));
        painter->restore();
    });
}
