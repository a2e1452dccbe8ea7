#pragma once

#include <array>

#include <QChar>
#include <QColor>

// What a grid cell shows for a byte: the character drawn, and whether it is
// a stand-in symbol for a byte without a glyph of its own, drawn dimmer.
struct TByteCharacter {
    char16_t character = 0;
    bool dim = false;
    bool operator==(const TByteCharacter&) const = default;
};
// One entry per byte value; entry 0 is never used (a NUL byte is an empty cell).
using TByteCharacters = std::array<TByteCharacter, 256>;

// Per byte value, the background of a cell holding that byte, drawn over
// the grid's colour (a translucent tint blends with it); an invalid colour
// leaves the byte on the grid's colour. Entry 0 is never used.
using TByteTints = std::array<QColor, 256>;

// Code page 1252, with the Unicode control pictures (dim) for the control
// bytes and the bytes the code page leaves undefined, and a hyphen for the
// soft hyphen, which drawn alone as text shows nothing.
const TByteCharacters& Cp1252Characters();
