#include "glyphcache.h"

#include "cellsymbol.h"
#include "cp1252.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

void TGlyphCache::Prepare(const QFont& font, QSize cell, int ascent)
{
    if (m_built && m_cell == cell && m_ascent == ascent && m_font == font)
        return;
    m_font = font;
    m_cell = cell;
    m_ascent = ascent;
    Build();
    m_built = true;
}

void TGlyphCache::Build()
{
    m_fonts.clear();
    m_entries = {};
    for (int b = 1; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        TEntry& entry = m_entries[byte];
        entry.dim = !HasVisibleGlyph(byte);
        // The same layout that writing the character as text goes through,
        // so the glyph and any font fallback are the ones text would use.
        QTextLayout layout(QString(CellSymbol(byte)), m_font);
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

// Renders the glyph alone, the way the grid paints it, and looks for ink
// outside the cell. Rasterising (not the outline's bounding box) is what
// decides, so that no glyph is clipped without need.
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
    QImage image(area.size(), QImage::Format_RGB32);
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
    const QRgb white = qRgb(255, 255, 255);
    TClip clip = TClip::None;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QPoint at = QPoint(x, y) + area.topLeft();
            if (line[x] == white || cell.contains(at))
                continue;
            if (at.x() < cell.left() || at.x() > cell.right())
                return TClip::Cell;
            clip = TClip::Row;
        }
    }
    return clip;
}
