#include "cellpainter.h"

#include <QGlyphRun>
#include <QPainter>

#include <algorithm>

void TCellPainter::PaintText(QPainter& painter, const TRowSource& rows, const TGridRect& block,
                             const TGeometry& geometry, const QFont& font, const QColor& text, const QColor& dimText)
{
    if (geometry.cell.isEmpty())
        return;
    m_cache.Prepare(font, geometry.cell, geometry.ascent);
    Reset(m_block);
    Reset(m_row);
    const int blockWidth = (block.Right - block.Left + 1) * geometry.pitch.width();

    for (int row = block.Top; row <= block.Bottom; ++row) {
        // The row's bytes from the block's first column on.
        const std::string_view bytes = rows(row, block.Left, block.Right - block.Left + 1);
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
                DrawClipped(painter, glyph, at, QRect(QPoint(left, top), geometry.cell), glyph.dim ? dimText : text);
                break;
            }
        }
        if (rowClipped) {
            painter.save();
            painter.setClipRect(QRect(geometry.origin.x(), top, blockWidth, geometry.cell.height()), Qt::IntersectClip);
            Flush(painter, m_row, text, dimText);
            painter.restore();
        }
    }
    Flush(painter, m_block, text, dimText);
}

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
    TRun& run = runs[2 * glyph.font + (glyph.dim ? 1 : 0)];
    run.glyphs.push_back(glyph.glyph);
    run.positions.push_back(at);
}

void TCellPainter::DrawClipped(QPainter& painter, const TGlyphCache::TEntry& glyph, const QPointF& at,
                               const QRect& clip, const QColor& color) const
{
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    QGlyphRun run;
    run.setRawFont(m_cache.Fonts()[glyph.font]);
    run.setRawData(&glyph.glyph, &at, 1);
    painter.setPen(color);
    painter.drawGlyphRun(QPointF(0, 0), run);
    painter.restore();
}

// Draws the runs and empties them.
void TCellPainter::Flush(QPainter& painter, TRuns& runs, const QColor& text, const QColor& dimText) const
{
    for (std::size_t i = 0; i < runs.size(); ++i) {
        TRun& run = runs[i];
        if (run.glyphs.empty())
            continue;
        QGlyphRun glyphs;
        glyphs.setRawFont(m_cache.Fonts()[i / 2]);
        glyphs.setRawData(run.glyphs.data(), run.positions.data(), static_cast<int>(run.glyphs.size()));
        painter.setPen(i % 2 ? dimText : text);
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

QColor TCellPainter::DimColor(const QColor& text, const QColor& background)
{
    return QColor((text.red() + background.red()) / 2, (text.green() + background.green()) / 2,
                  (text.blue() + background.blue()) / 2);
}
