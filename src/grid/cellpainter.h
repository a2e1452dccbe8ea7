#pragma once

#include "glyphcache.h"
#include "gridtypes.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QSize>

class QFont;
class QPainter;
class QRect;

// Writes the characters of a block of grid cells, each at its cell's top-left
// corner and clipped to its cell, with the same pixels as writing them one
// cell at a time but at a fraction of the cost: glyphs come from a per-byte
// cache and are drawn as a few glyph runs with explicit positions (a
// monospace font's advance is not the cell width, so a row is never drawn as
// one string). Glyphs whose ink leaves their cell are drawn clipped: to their
// row when they only reach above or below it, else one by one.
class TCellPainter {
public:
    struct TGeometry {
        QPoint origin; // top-left corner of the block's first cell
        QSize pitch;   // from one cell to the next, grid lines included
        QSize cell;
        int ascent = 0; // from a cell's top to its baseline
    };

    // A row's bytes from a column on, at most a count of them (0 for an
    // empty cell); valid until the next call.
    using TRowSource = std::function<std::string_view(int row, int firstCol, int count)>;

    void PaintText(QPainter& painter, const TRowSource& rows, const TGridRect& block, const TGeometry& geometry,
                   const QFont& font, const QColor& text, const QColor& dimText);

    // The cell's outermost pixels in `color`.
    static void DrawFrame(QPainter& painter, const QRect& cell, const QColor& color);
    // The colour of a stand-in symbol: halfway between text and background.
    static QColor DimColor(const QColor& text, const QColor& background);

private:
    // Glyphs of one font in one colour.
    struct TRun {
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions;
    };
    // Two runs per font, text then dim.
    using TRuns = std::vector<TRun>;
    void Reset(TRuns& runs) const;
    void Add(TRuns& runs, const TGlyphCache::TEntry& glyph, const QPointF& at) const;
    void Flush(QPainter& painter, TRuns& runs, const QColor& text, const QColor& dimText) const;
    void DrawClipped(QPainter& painter, const TGlyphCache::TEntry& glyph, const QPointF& at, const QRect& clip,
                     const QColor& color) const;

    TGlyphCache m_cache;
    TRuns m_block; // gathered over the whole block
    TRuns m_row;   // gathered over one row, drawn clipped to it
};
