#pragma once

#include "cp1252.h"

#include <QChar>

// The character a spool cell shows for its byte: the code page 1252
// character, or a stand-in symbol for a byte without a glyph. A soft hyphen
// is shown as the hyphen it stands for, since writing it alone as text
// draws nothing.
inline QChar CellSymbol(unsigned char byte)
{
    constexpr unsigned char kSoftHyphen = 0xAD;
    return byte == kSoftHyphen ? QChar(u'-') : VisibleSymbolFor(byte);
}
