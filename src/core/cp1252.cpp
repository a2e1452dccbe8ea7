/*
 * Forwards each call to the shared Windows-1252 page, so these functions always agree with it; a
 * character or text the page cannot hold gives nothing rather than a substitute.
 */
#include "cp1252.h"

#include "codepage.h"

QChar Cp1252ToChar(unsigned char byte) { return TCodePage::Windows1252().ToChar(byte); }

QString Cp1252ToString(std::string_view bytes) { return TCodePage::Windows1252().ToString(bytes); }

std::optional<unsigned char> CharToCp1252(QChar ch) { return TCodePage::Windows1252().FromChar(ch); }

std::optional<std::string> StringToCp1252(const QString& text) { return TCodePage::Windows1252().FromString(text); }

bool HasVisibleGlyph(unsigned char byte) { return TCodePage::Windows1252().HasGlyph(byte); }

QChar VisibleSymbolFor(unsigned char byte) { return TCodePage::Windows1252().Symbol(byte); }
