#pragma once

#include "bytecharacters.h"

#include <cstdint>

#include <QColor>
#include <QImage>
#include <QSize>

class TGlyphCache;

// The colours a cell is painted in.
struct TCellLook {
    QColor background; // the grid's colour, opaque
    QColor text;
    QColor dim; // of stand-in symbols
    const TByteTints* tints = nullptr; // null: no byte is tinted
};

// One opaque image of a whole cell per byte, holding exactly the pixels that
// painting the cell gives: the background (the grid's colour under the byte's
// tint) and the byte's glyph clipped to the cell, in the text or the dim
// colour. A grid copies them into place instead of blending every glyph
// again. They are rendered in the pixel format and at the scale of the
// device they are copied to, since both decide how a glyph is blended.
class TCellTiles {
public:
    // Renders the tiles again when the glyphs, the cell, the look, the format
    // or the scale differ from the previous call; otherwise does nothing.
    // `format` is RGB32 or ARGB32_Premultiplied; `scale` a whole number of
    // device pixels per pixel.
    void Prepare(const TGlyphCache& glyphs, QSize cell, int ascent, const TCellLook& look, QImage::Format format,
                 int scale);

    // The size of a tile in device pixels.
    QSize TileSize() const { return m_tileSize; }
    // The tile of a cell that holds no byte, after the 256 bytes' own.
    static constexpr int kNoByte = 256;
    // The first pixel of a byte's tile (or kNoByte's); its rows follow one another.
    const std::uint32_t* Tile(int byte) const
    {
        return reinterpret_cast<const std::uint32_t*>(m_atlas.constBits()) + m_tilePixels * static_cast<std::size_t>(byte);
    }

private:
    void Render(const TGlyphCache& glyphs, int ascent);

    bool m_built = false;
    unsigned m_generation = 0;
    QSize m_cell;
    QColor m_background;
    QColor m_text;
    QColor m_dim;
    bool m_tinted = false;
    TByteTints m_tints;
    QImage::Format m_format = QImage::Format_Invalid;
    int m_scale = 0;

    QSize m_tileSize;
    std::size_t m_tilePixels = 0;
    // The tiles of bytes 0 to 255, one below the other.
    QImage m_atlas;
};
