#pragma once

// A spool grid on screen (offscreen in tests) with a known font and colours,
// showing page 1 of the lines it is given, and pixel helpers to look at it.

#include "spoolgrid.h"
#include "stringlist.h"

#include <QFont>
#include <QImage>
#include <QPalette>
#include <QtTest>

inline const QColor kBackground(250, 246, 230);
inline const QColor kInk(20, 20, 90);
inline const QColor kRed(255, 0, 0);

class TShownGrid {
public:
    explicit TShownGrid(const TStringList& lines, const QString& family = QStringLiteral("Liberation Mono"),
                        int pixelSize = 12, QSize size = QSize(320, 240))
    {
        QFont font(family);
        font.setPixelSize(pixelSize);
        grid.setFont(font);
        QPalette palette = grid.palette();
        palette.setColor(QPalette::WindowText, kInk);
        grid.setPalette(palette);
        grid.SetColor(kBackground);
        grid.LoadSpool(lines, 66);
        grid.ShowPage(1);
        grid.resize(size);
        grid.show();
        if (!QTest::qWaitForWindowExposed(&grid))
            qFatal("the grid was never shown");
    }

    QImage Shot() { return grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRect Cell(int col, int row) const { return grid.CellRect(col, row); }
    QPoint Centre(int col, int row) const { return Cell(col, row).center(); }

    void Press(Qt::MouseButton button, int col, int row, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseClick(grid.viewport(), button, keys, Centre(col, row));
    }

    TSpoolGrid grid;
};

// Every pixel of `area` in `color`.
inline bool AllOf(const QImage& image, const QRect& area, const QColor& color)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != color)
                return false;
    return true;
}

// The cell's outermost pixels in `frame` and its inside in the background.
inline bool Framed(const QImage& image, const QRect& cell, const QColor& frame)
{
    const QRect inside = cell.adjusted(1, 1, -1, -1);
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (image.pixelColor(x, y) != (inside.contains(x, y) ? kBackground : frame))
                return false;
    return true;
}

// The smallest rectangle holding every pixel of `area` that is not the background.
inline QRect InkBox(const QImage& image, const QRect& area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != kBackground)
                box |= QRect(x, y, 1, 1);
    return box;
}
