#pragma once

#include "glyphcache.h"
#include "gridtypes.h"

#include <cstdint>
#include <vector>

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QSize>

class QFont;
class QPainter;
class QRect;
class TCellStore;

// Writes the characters of a block of grid cells, each at its cell's top-left
// corner and clipped to its cell, with the same pixels as writing them one
// cell at a time but at a fraction of the cost: glyphs come from a per-byte
// cache and are drawn as a few glyph runs with explicit positions (a
// monospace font's advance is not the cell width, so a row is never drawn as
// one string). Only glyphs whose ink leaves their cell are drawn clipped, one
// by one.
class TCellPainter {
public:
    struct TGeometry {
        QPoint origin; // top-left corner of the block's first cell
        QSize pitch;   // from one cell to the next, grid lines included
        QSize cell;
        int ascent = 0; // from a cell's top to its baseline
    };

    void PaintText(QPainter& painter, const TCellStore& cells, const TGridRect& block, const TGeometry& geometry,
                   const QFont& font, const QColor& text, const QColor& dimText);

    // The cell's outermost pixels in `color`.
    static void DrawFrame(QPainter& painter, const QRect& cell, const QColor& color);
    // The colour of a stand-in symbol: halfway between text and background.
    static QColor DimColor(const QColor& text, const QColor& background);

private:
    // Glyphs of one font in one colour, gathered over the whole block.
    struct TRun {
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions;
    };
    void Flush(QPainter& painter, const QColor& text, const QColor& dimText);

    TGlyphCache m_cache;
    std::vector<TRun> m_runs; // two per font: text, then dim
};
