/*
 * Draws a block of byte cells by two routes that share one glyph cache, which Prepare or
 * PrepareGlyphs must fill first. PaintTiles composes each row in m_strip from whole-cell images
 * and copies it out; when it returns false nothing is painted, and PaintText can write the
 * characters over a background painted beforehand. PaintText gathers glyphs by font and colour
 * into m_block and m_row, and Flush draws and empties them. These buffers are reused between
 * calls, so one object can't paint two blocks at once.
 */
#include "cellpainter.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstring>

void TCellPainter::Prepare(const QPainter& painter, const QFont& font, const TGeometry& geometry,
                           const TByteCharacters& characters)
{
    if (geometry.cell.isEmpty())
        return;
    const QTransform transform = painter.deviceTransform();
    // Only a plain scale has a usable m22, and its absolute value covers a mirrored axis: a device
    // ratio of 1.5 gives 1.5, a rotated painter gives 1.
    const qreal scale = transform.type() <= QTransform::TxScale ? std::abs(transform.m22()) : 1;
    PrepareGlyphs(font, geometry.cell, geometry.ascent, characters, scale);
}

void TCellPainter::PrepareGlyphs(const QFont& font, QSize cell, int ascent, const TByteCharacters& characters,
                                 qreal scale)
{
    if (cell.isEmpty())
        return;
    // A scale of zero or less becomes 1, because the clip test in TGlyphCache sizes its image by
    // the scale and divides by it.
    m_cache.Prepare(font, cell, ascent, characters, scale > 0 ? scale : 1);
}

// Accepts a device only if tile pixels can be copied to it one for one. The outputs count only on
// true: format may already be set when a later test fails.
bool TCellPainter::TileTarget(const QPainter& painter, const TGeometry& geometry, QImage::Format& format, int& scale)
{
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice())
        return false;
    const QPaintDevice* device = engine->paintDevice();
    switch (device->devType()) {
    case QInternal::Image: format = static_cast<const QImage*>(device)->format(); break;
    case QInternal::Pixmap: {
        const auto* pixmap = static_cast<const QPixmap*>(device);
        if (pixmap->depth() != 32)
            return false;
        format = pixmap->hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        break;
    }
    default: return false;
    }
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    // Whole device pixels for every cell: no rotation or shear, one whole
    // scale on both axes, and the block's corner on a pixel.
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxScale || transform.m11() != transform.m22())
        return false;
    // The cast truncates, so a scale of 1.5 becomes 1 and fails the comparison below; a mirrored
    // -1 fails the lower bound.
    scale = static_cast<int>(transform.m11());
    if (scale < 1 || scale != transform.m11())
        return false;
    // Huge cells are few on screen, and their 256 tiles would take megabytes.
    constexpr int kMaxTilePixels = 64 * 64;
    if (geometry.cell.isEmpty() || geometry.cell.width() * scale * geometry.cell.height() * scale > kMaxTilePixels)
        return false;
    // With a whole scale and an integer pitch, checking the first corner covers the other cells
    // too.
    const QPointF corner = transform.map(QPointF(geometry.origin));
    return corner.x() == std::floor(corner.x()) && corner.y() == std::floor(corner.y());
}

bool TCellPainter::PaintTiles(QPainter& painter, const TRowSource& rows, const TGridRect& block,
                              const TGeometry& geometry, const TCellLook& look)
{
    QImage::Format format;
    int scale;
    // Tiles overwrite what lies under them, so a translucent background is refused before anything
    // is painted.
    if (look.background.alpha() != 255 || !TileTarget(painter, geometry, format, scale))
        return false;
    m_tiles.Prepare(m_cache, geometry.cell, geometry.ascent, look, format, scale);

    const int cols = block.Right - block.Left + 1;
    const QSize tile = m_tiles.TileSize();
    const int pitch = geometry.pitch.width() * scale;
    // The last column brings its cell but no grid line after it: 3 columns of 8-pixel cells at
    // pitch 9 need 2 * 9 + 8 = 26 pixels, doubled at scale 2.
    const QSize strip((cols - 1) * pitch + tile.width(), tile.height());
    if (m_strip.size() != strip || m_strip.format() != format || m_strip.devicePixelRatio() != scale) {
        m_strip = QImage(strip, format);
        m_strip.setDevicePixelRatio(scale);
        // A new QImage has uninitialised pixels; an invalid colour differs from any valid one, so
        // the fill below runs.
        m_stripBackground = QColor();
    }
    if (m_stripBackground != look.background) {
        // The grid lines between columns, which no tile covers.
        m_strip.fill(look.background);
        m_stripBackground = look.background;
    }
    m_rowTiles.resize(static_cast<std::size_t>(cols));
    const std::size_t lineBytes = static_cast<std::size_t>(tile.width()) * sizeof(std::uint32_t);

    painter.save();
    // The strip is opaque: copying it is the same as drawing it over.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int row = block.Top; row <= block.Bottom; ++row) {
        const std::string_view bytes = rows(row, block.Left, cols);
        for (int c = 0; c < cols; ++c) {
            // A row may return fewer bytes than asked; the columns after them take the empty tile.
            // The unsigned cast keeps byte 0xE9 at index 233 where char is signed.
            const int byte = static_cast<std::size_t>(c) < bytes.size()
                                 ? static_cast<unsigned char>(bytes[static_cast<std::size_t>(c)])
                                 : TCellTiles::kNoByte;
            m_rowTiles[static_cast<std::size_t>(c)] = m_tiles.Tile(byte);
        }
        uchar* bits = m_strip.bits();
        const auto stride = static_cast<std::size_t>(m_strip.bytesPerLine());
        for (int y = 0; y < tile.height(); ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(bits + stride * static_cast<std::size_t>(y));
            const std::size_t offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(tile.width());
            for (int c = 0; c < cols; ++c)
                std::memcpy(line + c * pitch, m_rowTiles[static_cast<std::size_t>(c)] + offset, lineBytes);
        }
        const int top = geometry.origin.y() + (row - block.Top) * geometry.pitch.height();
        // The position is in painter units while the strip carries the device ratio, so its pixels
        // land one to one on the device. Gaps between rows keep what was painted there.
        painter.drawImage(QPoint(geometry.origin.x(), top), m_strip);
    }
    painter.restore();
    return true;
}

// Glyphs that stay inside their cell wait for one flush at the end, those leaving it only
// vertically are flushed per row, and those leaving it sideways are drawn at once.
void TCellPainter::PaintText(QPainter& painter, const TRowSource& rows, const TGridRect& block,
                             const TGeometry& geometry, const TCellLook& look)
{
    if (geometry.cell.isEmpty())
        return;
    Reset(m_block);
    Reset(m_row);
    const int blockWidth = (block.Right - block.Left + 1) * geometry.pitch.width();

    for (int row = block.Top; row <= block.Bottom; ++row) {
        // The row's bytes from the block's first column on.
        const std::string_view bytes = rows(row, block.Left, block.Right - block.Left + 1);
        // An empty view gives last = Left - 1 and the loop is skipped; 3 bytes from column 4 give
        // last = 6.
        const int last = block.Left + static_cast<int>(bytes.size()) - 1;
        const int top = geometry.origin.y() + (row - block.Top) * geometry.pitch.height();
        const qreal baseline = top + geometry.ascent;
        bool rowClipped = false;
        for (int col = block.Left; col <= last; ++col) {
            const auto byte = static_cast<unsigned char>(bytes[static_cast<std::size_t>(col - block.Left)]);
            const TGlyphCache::TEntry& glyph = m_cache[byte];
            if (!glyph.ink)
                continue;
            const int left = geometry.origin.x() + (col - block.Left) * geometry.pitch.width();
            const QPointF at = QPointF(left, baseline) + glyph.offset;
            switch (glyph.clip) {
            case TGlyphCache::TClip::None: Add(m_block, glyph, at); break;
            case TGlyphCache::TClip::Row:
                Add(m_row, glyph, at);
                rowClipped = true;
                break;
            case TGlyphCache::TClip::Cell:
                DrawClipped(painter, glyph, at, QRect(QPoint(left, top), geometry.cell), look);
                break;
            }
        }
        // Row glyphs stay inside their cells sideways, so one clip rectangle serves the whole row.
        // They must be flushed before the next row, which has another clip.
        if (rowClipped) {
            painter.save();
            painter.setClipRect(QRect(geometry.origin.x(), top, blockWidth, geometry.cell.height()), Qt::IntersectClip);
            Flush(painter, m_row, look);
            painter.restore();
        }
    }
    Flush(painter, m_block, look);
}

// For scattered cells, each fetched alone; block serves only to turn grid coordinates into
// positions, and cells outside it aren't filtered out.
void TCellPainter::PaintText(QPainter& painter, const TRowSource& rows, const std::vector<TGridCoord>& cells,
                             const TGridRect& block, const TGeometry& geometry, const TCellLook& look)
{
    if (geometry.cell.isEmpty())
        return;
    Reset(m_block);
    for (const TGridCoord& cell : cells) {
        const std::string_view bytes = rows(cell.Y, cell.X, 1);
        if (bytes.empty())
            continue;
        const TGlyphCache::TEntry& glyph = m_cache[static_cast<unsigned char>(bytes.front())];
        if (!glyph.ink)
            continue;
        const QPoint corner = geometry.origin + QPoint((cell.X - block.Left) * geometry.pitch.width(),
                                                       (cell.Y - block.Top) * geometry.pitch.height());
        const QPointF at = QPointF(corner.x(), corner.y() + geometry.ascent) + glyph.offset;
        // A glyph that leaves its cell above or below only is clipped to its
        // cell just as to its row.
        if (glyph.clip == TGlyphCache::TClip::None)
            Add(m_block, glyph, at);
        else
            DrawClipped(painter, glyph, at, QRect(corner, geometry.cell), look);
    }
    Flush(painter, m_block, look);
}

// Needs the cache prepared, as the run count follows its font list. Clearing keeps the vectors'
// capacity for the next paint.
void TCellPainter::Reset(TRuns& runs) const
{
    runs.resize(2 * m_cache.Fonts().size());
    for (TRun& run : runs) {
        run.glyphs.clear();
        run.positions.clear();
    }
}

void TCellPainter::Add(TRuns& runs, const TGlyphCache::TEntry& glyph, const QPointF& at) const
{
    // A dim glyph of font 1 goes to run 3; Flush turns 3 back into font 3 / 2 = 1 and dim by 3 % 2
    // = 1.
    TRun& run = runs[2 * glyph.font + (glyph.dim ? 1 : 0)];
    run.glyphs.push_back(glyph.glyph);
    run.positions.push_back(at);
}

void TCellPainter::DrawClipped(QPainter& painter, const TGlyphCache::TEntry& glyph, const QPointF& at,
                               const QRect& clip, const TCellLook& look) const
{
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    QGlyphRun run;
    run.setRawFont(m_cache.Fonts()[glyph.font]);
    // setRawData keeps pointers and copies nothing, so glyph and at must outlive the draw call.
    run.setRawData(&glyph.glyph, &at, 1);
    painter.setPen(glyph.dim ? look.dim : look.text);
    painter.drawGlyphRun(QPointF(0, 0), run);
    painter.restore();
}

// Draws the runs and empties them.
void TCellPainter::Flush(QPainter& painter, TRuns& runs, const TCellLook& look) const
{
    for (std::size_t i = 0; i < runs.size(); ++i) {
        TRun& run = runs[i];
        if (run.glyphs.empty())
            continue;
        QGlyphRun glyphs;
        glyphs.setRawFont(m_cache.Fonts()[i / 2]);
        glyphs.setRawData(run.glyphs.data(), run.positions.data(), static_cast<int>(run.glyphs.size()));
        painter.setPen(i % 2 ? look.dim : look.text);
        painter.drawGlyphRun(QPointF(0, 0), glyphs);
        run.glyphs.clear();
        run.positions.clear();
    }
}

void TCellPainter::DrawFrame(QPainter& painter, const QRect& cell, const QColor& color)
{
    if (cell.isEmpty())
        return;
    const int w = cell.width();
    const int h = cell.height();
    painter.fillRect(cell.x(), cell.y(), w, 1, color);
    painter.fillRect(cell.x(), cell.y() + h - 1, w, 1, color);
    painter.fillRect(cell.x(), cell.y(), 1, h, color);
    painter.fillRect(cell.x() + w - 1, cell.y(), 1, h, color);
}

// Averages each channel with integer division, so black on white gives 127. Alpha is ignored and
// the result is opaque.
QColor TCellPainter::DimColor(const QColor& text, const QColor& background)
{
    return QColor((text.red() + background.red()) / 2, (text.green() + background.green()) / 2,
                  (text.blue() + background.blue()) / 2);
}
