/*
 * Fills a 256-entry table by asking a code page for each byte's symbol and glyph, and builds the
 * 1252 table once, on first use.
 */
#include "bytecharacters.h"

#include "codepage.h"

TByteCharacters ByteCharactersOf(const TCodePage& codePage)
{
    TByteCharacters table{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        table[byte].character = codePage.Symbol(byte).unicode();
        table[byte].dim = !codePage.HasGlyph(byte);
    }
    return table;
}

const TByteCharacters& Cp1252Characters()
{
    static const TByteCharacters characters = ByteCharactersOf(TCodePage::Windows1252());
    return characters;
}
