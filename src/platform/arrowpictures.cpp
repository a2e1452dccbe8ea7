/*
 * Paints one arrow polygon at several pixel densities and wraps the results in an icon, mirrored
 * for left.
 */
#include "arrowpictures.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace {

constexpr int kSide = 16;

// A right-pointing arrow: shaft from x 2 to 9, head from 9 to 14.
QPolygonF RightArrow()
{
    return QPolygonF({{2, 6}, {8, 6}, {8, 2}, {14, 8}, {8, 14}, {8, 10}, {2, 10}});
}

QPixmap DrawArrow(bool pointsLeft, qreal ratio)
{
    // Sized in device pixels: ratio 1.5 gives 24 by 24, still drawn in 16 by 16 coordinates.
    QPixmap picture(QSize(kSide, kSide) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    if (pointsLeft) {
        // Maps x to 16 - x, so the tip at 14 lands at 2; scaling first would push it outside.
        painter.translate(kSide, 0);
        painter.scale(-1, 1);
    }
    painter.setPen(QPen(QColor(128, 0, 0), 1));
    painter.setBrush(QColor(255, 0, 0));
    painter.drawPolygon(RightArrow());
    return picture;
}

QIcon ArrowIcon(bool pointsLeft)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 1.5, 2.0, 3.0})
        icon.addPixmap(DrawArrow(pointsLeft, ratio));
    return icon;
}

} // namespace

QIcon LeftArrowPicture() { return ArrowIcon(true); }
QIcon RightArrowPicture() { return ArrowIcon(false); }
