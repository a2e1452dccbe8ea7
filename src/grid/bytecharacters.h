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
// One entry per byte value. A NUL shows in a cell only where it is a byte
// of the text (inside a control sequence): as the code page's picture.
using TByteCharacters = std::array<TByteCharacter, 256>;

// Per byte value, the background of a cell holding that byte, drawn over
// the grid's colour (a translucent tint blends with it); an invalid colour
// leaves the byte on the grid's colour.
using TByteTints = std::array<QColor, 256>;

class TCodePage;

// The bytes as `codePage` shows them in a cell: its symbols, dim for the
// bytes without a glyph (the Unicode control pictures of the control bytes,
// a substitute for the bytes the code page leaves undefined).
TByteCharacters ByteCharactersOf(const TCodePage& codePage);
// The same for code page 1252, the grid's own until another is set.
const TByteCharacters& Cp1252Characters();
