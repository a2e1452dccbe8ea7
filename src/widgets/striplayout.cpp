/*
 * Flows the items of a strip from left to right and wraps them onto further lines when the width
 * runs out. Arrange serves both passes: heightForWidth has it only measure, setGeometry has it
 * move the items, so both break the lines alike. Items that report themselves empty take no room.
 * m_rest points at one of the items in m_items, so it must go null when that item is taken out.
 */
#include "striplayout.h"

#include <QWidget>

#include <algorithm>
#include <vector>

TStripLayout::TStripLayout(QWidget* parent) : QLayout(parent) {}

TStripLayout::~TStripLayout()
{
    // takeAt(0) gives nullptr once the list is empty, which ends the loop. A QWidgetItem does not
    // own its widget, so deleting the items leaves the widgets alone.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TStripLayout::InsertWidget(int index, QWidget* widget, bool takesRest)
{
    addChildWidget(widget);
    auto* item = new QWidgetItem(widget);
    if (index < 0 || index > count())
        index = count();
    m_items.insert(index, item);
    // A later call with takesRest replaces the earlier choice, so at most one item takes the rest.
    if (takesRest)
        m_rest = item;
    invalidate();
}

void TStripLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* TStripLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index) : nullptr;
}

QLayoutItem* TStripLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    if (item == m_rest)
        m_rest = nullptr;
    return item;
}

int TStripLayout::heightForWidth(int width) const { return Arrange(QRect(0, 0, width, 0), false); }

QSize TStripLayout::minimumSize() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item == m_rest ? item->minimumSize() : item->sizeHint();
        width = std::max(width, size.width());
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

QSize TStripLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    width += std::max(0, shown - 1) * spacing();
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void TStripLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int TStripLayout::Arrange(const QRect& rect, bool apply) const
{
    const QRect room = rect.marginsRemoved(contentsMargins());
    const int gap = std::max(0, spacing());
    struct TPlaced {
        QLayoutItem* item;
        int width;
    };
    std::vector<std::vector<TPlaced>> lines(1);
    int x = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const int width = item == m_rest ? item->minimumSize().width() : item->sizeHint().width();
        // An item alone on its line stays there even when it is too wide, so no empty line comes
        // before it. With 200 pixels of room, a gap of 6 and widths of 80, 60 and 40, the third
        // item ends at 192 and fits; a further 50 would reach 248 and starts the next line.
        if (!lines.back().empty() && x + gap + width > room.width()) {
            lines.emplace_back();
            x = 0;
        }
        x += (lines.back().empty() ? 0 : gap) + width;
        lines.back().push_back({item, width});
    }
    int y = room.top();
    for (std::vector<TPlaced>& line : lines) {
        if (&line != &lines.front())
            y += gap / 2;
        int height = 0;
        int used = 0;
        for (const TPlaced& placed : line) {
            height = std::max(height, placed.item->sizeHint().height());
            used += placed.width;
        }
        used += std::max<int>(0, static_cast<int>(line.size()) - 1) * gap;
        // The line breaks were found with this item at its minimum width; now it gets what its
        // line has left. At 40 on a line that uses 192 of 200 pixels, it grows to 48.
        for (TPlaced& placed : line)
            if (placed.item == m_rest)
                placed.width += std::max(0, room.width() - used);
        if (apply) {
            int left = room.left();
            for (const TPlaced& placed : line) {
                const int h = std::min(height, placed.item->sizeHint().height());
                // Centres the item in its line: 17 pixels high on a line of 24, it starts 3 pixels
                // down.
                placed.item->setGeometry(QRect(left, y + (height - h) / 2, placed.width, h));
                left += placed.width + gap;
            }
        }
        y += height;
    }
    const QMargins margins = contentsMargins();
    return y - room.top() + margins.top() + margins.bottom();
}
