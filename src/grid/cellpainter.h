#pragma once

#include "celltiles.h"
#include "glyphcache.h"
#include "gridtypes.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>

class QFont;
class QPainter;
class QRect;

// Paints a block of grid cells, each character at its cell's top-left corner
// and clipped to its cell, with the same pixels as painting them one cell at
// a time but at a fraction of the cost. On a raster device it copies
// pre-composited images of whole cells (TCellTiles) into place; elsewhere it
// draws glyphs from a per-byte cache as a few glyph runs with explicit
// positions (a monospace font's advance is not the cell width, so a row is
// never drawn as one string), clipping those whose ink leaves their cell.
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

    // Looks the glyphs up for a font, a table of characters and the scale of
    // the painter's device, when any changed since the previous call.
    void Prepare(const QPainter& painter, const QFont& font, const TGeometry& geometry,
                 const TByteCharacters& characters);
    // The same for a device of `scale`, before any painting.
    void PrepareGlyphs(const QFont& font, QSize cell, int ascent, const TByteCharacters& characters, qreal scale);

    // Paints every cell of the block whole, background and character, from
    // tiles. False, painting nothing, when the painter's device cannot take
    // them (not a raster image of 32-bit pixels, or a transformation that
    // does not put cells on whole device pixels), or cells are empty or huge.
    bool PaintTiles(QPainter& painter, const TRowSource& rows, const TGridRect& block, const TGeometry& geometry,
                    const TCellLook& look);
    // Writes the characters of the block's cells over what is painted there.
    void PaintText(QPainter& painter, const TRowSource& rows, const TGridRect& block, const TGeometry& geometry,
                   const TCellLook& look);
    // Writes the characters of the given cells of the block only.
    void PaintText(QPainter& painter, const TRowSource& rows, const std::vector<TGridCoord>& cells,
                   const TGridRect& block, const TGeometry& geometry, const TCellLook& look);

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
    void Flush(QPainter& painter, TRuns& runs, const TCellLook& look) const;
    void DrawClipped(QPainter& painter, const TGlyphCache::TEntry& glyph, const QPointF& at, const QRect& clip,
                     const TCellLook& look) const;
    // The format and scale tiles are made in for the painter's device, or false.
    static bool TileTarget(const QPainter& painter, const TGeometry& geometry, QImage::Format& format, int& scale);

    TGlyphCache m_cache;
    TCellTiles m_tiles;
    TRuns m_block; // gathered over the whole block
    TRuns m_row;   // gathered over one row, drawn clipped to it
    // One row of cells, composed from tiles and copied to the device at once.
    QImage m_strip;
    QColor m_stripBackground;
    std::vector<const std::uint32_t*> m_rowTiles;
};
