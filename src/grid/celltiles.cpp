/*
 * Renders one image of a whole cell for each byte value, plus one for a cell without a byte,
 * stacked in a single atlas. Prepare compares its inputs with the stored copies and calls Render
 * only on a difference. The glyph cache must be prepared first, since Render reads its glyphs and
 * fonts.
 */
#include "celltiles.h"

#include "glyphcache.h"

#include <QGlyphRun>
#include <QPainter>

void TCellTiles::Prepare(const TGlyphCache& glyphs, QSize cell, int ascent, const TCellLook& look,
                         QImage::Format format, int scale)
{
    const bool tinted = look.tints != nullptr;
    // The ascent isn't compared here: a changed ascent makes TGlyphCache rebuild and raise its
    // generation.
    if (m_built && m_generation == glyphs.Generation() && m_cell == cell && m_format == format &&
        m_scale == scale && m_background == look.background && m_text == look.text && m_dim == look.dim &&
        m_tinted == tinted && (!tinted || m_tints == *look.tints))
        return;
    m_generation = glyphs.Generation();
    m_cell = cell;
    m_format = format;
    m_scale = scale;
    m_background = look.background;
    m_text = look.text;
    m_dim = look.dim;
    m_tinted = tinted;
    if (tinted)
        m_tints = *look.tints;
    Render(glyphs, ascent);
    m_built = true;
}

// Each tile is painted the way a cell is: the background, the tint over it,
// then the glyph clipped to the cell.
void TCellTiles::Render(const TGlyphCache& glyphs, int ascent)
{
    m_tileSize = m_cell * m_scale;
    m_tilePixels = static_cast<std::size_t>(m_tileSize.width()) * static_cast<std::size_t>(m_tileSize.height());
    // With an 8 by 16 cell at scale 2, a tile is 16 by 32 pixels and the atlas 16 by 8224, its 257
    // tiles following without gaps.
    m_atlas = QImage(m_tileSize.width(), m_tileSize.height() * (kNoByte + 1), m_format);
    m_atlas.setDevicePixelRatio(m_scale);
    QPainter painter(&m_atlas);
    for (int b = 0; b <= kNoByte; ++b) {
        const QRect cell(QPoint(0, b * m_cell.height()), m_cell);
        painter.fillRect(cell, m_background);
        // A cell past its row's end has no byte to tint or draw.
        if (b == kNoByte)
            continue;
        if (m_tinted && m_tints[b].isValid())
            painter.fillRect(cell, m_tints[b]);
        const TGlyphCache::TEntry& glyph = glyphs[static_cast<unsigned char>(b)];
        if (!glyph.ink)
            continue;
        const QPointF at = QPointF(cell.left(), cell.top() + ascent) + glyph.offset;
        QGlyphRun run;
        run.setRawFont(glyphs.Fonts()[glyph.font]);
        run.setRawData(&glyph.glyph, &at, 1);
        painter.setClipRect(cell);
        painter.setPen(glyph.dim ? m_dim : m_text);
        painter.drawGlyphRun(QPointF(0, 0), run);
        // Left on, the clip would stop the next tile's background from being filled.
        painter.setClipping(false);
    }
}
