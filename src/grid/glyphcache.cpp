#include "glyphcache.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

void TGlyphCache::Prepare(const QFont& font, QSize cell, int ascent, const TByteCharacters& characters, qreal scale)
{
    if (m_built && m_cell == cell && m_ascent == ascent && m_scale == scale && m_characters == characters &&
        m_font == font)
        return;
    m_font = font;
    m_scale = scale;
    m_cell = cell;
    m_ascent = ascent;
    m_characters = characters;
    Build();
    m_built = true;
    ++m_generation;
}

void TGlyphCache::Build()
{
    m_fonts.clear();
    m_entries = {};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        TEntry& entry = m_entries[byte];
        entry.dim = m_characters[byte].dim;
        // The same layout that writing the character as text goes through,
        // so the glyph and any font fallback are the ones text would use.
        QTextLayout layout(QString(QChar(m_characters[byte].character)), m_font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1)
            continue; // nothing drawn (or a shape no single glyph gives)
        const QGlyphRun& run = runs.front();
        entry.glyph = run.glyphIndexes().front();
        entry.font = FontSlot(run.rawFont());
        // The layout puts the baseline at the line's ascent; the cell puts it at ours.
        entry.offset = run.positions().front() - QPointF(0, layout.lineAt(0).ascent());
        entry.ink = !run.rawFont().boundingRect(entry.glyph).isEmpty();
        if (entry.ink)
            entry.clip = ClipFor(entry);
    }
}

std::uint8_t TGlyphCache::FontSlot(const QRawFont& font)
{
    for (std::size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] == font)
            return static_cast<std::uint8_t>(i);
    m_fonts.push_back(font);
    return static_cast<std::uint8_t>(m_fonts.size() - 1);
}

// Renders the glyph alone, the way the grid paints it at the device's scale,
// and looks for ink outside the cell. Rasterising (not the outline's bounding
// box) is what decides, so that no glyph is clipped without need. At a
// fractional scale a cell's edges fall between device pixels, wherever the
// cell lies: ink in the device pixel next to an edge counts as outside.
TGlyphCache::TClip TGlyphCache::ClipFor(const TEntry& entry) const
{
    const QRawFont& font = m_fonts[entry.font];
    const QPointF baseline(entry.offset.x(), m_ascent + entry.offset.y());
    const QRectF bounds = font.boundingRect(entry.glyph).translated(baseline);
    const QRect cell(QPoint(0, 0), m_cell);
    // Antialiasing may touch one pixel beyond the outline.
    const QRect area = bounds.toAlignedRect().adjusted(-2, -2, 2, 2).united(cell);
    if (cell.contains(area))
        return TClip::None;
    const QSize pixels(static_cast<int>(std::ceil(area.width() * m_scale)),
                       static_cast<int>(std::ceil(area.height() * m_scale)));
    QImage image(pixels, QImage::Format_RGB32);
    image.setDevicePixelRatio(m_scale);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.translate(-area.topLeft());
        QGlyphRun run;
        run.setRawFont(font);
        const quint32 glyph = entry.glyph;
        run.setRawData(&glyph, &baseline, 1);
        painter.setPen(Qt::black);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    const qreal margin = m_scale == std::floor(m_scale) ? 0 : 1 / m_scale;
    // Whether the device pixels from `first` on, in cell pixels, lie inside [0, extent].
    auto inside = [&](int pixel, int first, int extent) {
        const qreal from = first + pixel / m_scale;
        return from >= margin && from + 1 / m_scale <= extent - margin;
    };
    const QRgb white = qRgb(255, 255, 255);
    TClip clip = TClip::None;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const bool rowInside = inside(y, area.top(), m_cell.height());
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == white)
                continue;
            if (!inside(x, area.left(), m_cell.width()))
                return TClip::Cell;
            if (!rowInside)
                clip = TClip::Row;
        }
    }
    return clip;
}
