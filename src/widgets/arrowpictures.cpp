#include "arrowpictures.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace {

constexpr int kSide = 16;

// A right-pointing arrow on the 16 x 16 square: shaft from x 2 to 8, head
// from 8 to 14; half-pixel coordinates keep the outline on whole pixels.
QPolygonF RightArrow()
{
    return QPolygonF({{2.5, 6.5}, {8.5, 6.5}, {8.5, 2.5}, {13.5, 8}, {8.5, 13.5}, {8.5, 9.5}, {2.5, 9.5}});
}

// The picture drawn `side` device pixels square; the icon picks the size
// that the screen's pixel ratio asks for.
QPixmap DrawArrow(bool pointsLeft, int side)
{
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / qreal(kSide), side / qreal(kSide));
    if (pointsLeft) {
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
    for (const int side : {kSide, kSide * 3 / 2, kSide * 2, kSide * 3})
        icon.addPixmap(DrawArrow(pointsLeft, side));
    return icon;
}

} // namespace

QIcon LeftArrowPicture() { return ArrowIcon(true); }
QIcon RightArrowPicture() { return ArrowIcon(false); }
