#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

// Windows-1252, the code page of the conversion table's replacements and of
// what is typed into it; the spool's own bytes are shown in the code page
// chosen for display (codepage.h).
QChar Cp1252ToChar(unsigned char byte);
QString Cp1252ToString(std::string_view bytes);
// The byte for a character, or nothing when code page 1252 cannot hold it.
std::optional<unsigned char> CharToCp1252(QChar ch);
std::optional<std::string> StringToCp1252(const QString& text);

// False for bytes that have no visible glyph: the control bytes 0x01-0x1F
// and 0x7F, and the bytes code page 1252 leaves undefined.
bool HasVisibleGlyph(unsigned char byte);
// What a grid cell shows for a byte: its character, or a dimmer stand-in
// symbol (the Unicode control pictures) for a byte without a glyph.
QChar VisibleSymbolFor(unsigned char byte);
