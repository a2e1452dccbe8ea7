#pragma once

#include "bytecharacters.h"

#include <array>
#include <cstdint>
#include <vector>

#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <QSize>

// The glyph that a grid cell shows for each byte, looked up once per font,
// cell size and table of characters so that painting needs no text layout. A byte's glyph comes from
// the font, or from the font Qt falls back to when the font lacks the
// character (the stand-in symbols of control bytes often come from another
// font), exactly as writing the character as text would pick it.
class TGlyphCache {
public:
    // Where the glyph's ink reaches when its origin is a cell's baseline
    // origin, and so what it must be clipped to.
    enum class TClip : std::uint8_t {
        None, // it stays inside the cell
        Row,  // it leaves the cell above or below only
        Cell, // it leaves the cell sideways
    };
    struct TEntry {
        std::uint32_t glyph = 0;
        std::uint8_t font = 0; // index into Fonts()
        bool ink = false;      // false: the glyph paints nothing
        bool dim = false;      // a stand-in symbol for a byte without a glyph
        TClip clip = TClip::None;
        QPointF offset; // from the cell's baseline origin
    };

    // Looks the glyphs up again when the font, the cell size, the baseline,
    // the characters or the scale of the device (its pixels per pixel, which
    // decide where a glyph's ink reaches) differ from the previous call;
    // otherwise does nothing.
    void Prepare(const QFont& font, QSize cell, int ascent, const TByteCharacters& characters, qreal scale);
    // Changes whenever the glyphs are looked up again.
    unsigned Generation() const { return m_generation; }

    const TEntry& operator[](unsigned char byte) const { return m_entries[byte]; }
    const std::vector<QRawFont>& Fonts() const { return m_fonts; }

private:
    void Build();
    std::uint8_t FontSlot(const QRawFont& font);
    TClip ClipFor(const TEntry& entry) const;

    bool m_built = false;
    QFont m_font;
    QSize m_cell;
    int m_ascent = 0;
    qreal m_scale = 1;
    TByteCharacters m_characters{};
    unsigned m_generation = 0;
    std::vector<QRawFont> m_fonts;
    std::array<TEntry, 256> m_entries{};
};
