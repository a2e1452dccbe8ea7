#include "bytecharacters.h"

#include "cp1252.h"

const TByteCharacters& Cp1252Characters()
{
    static const TByteCharacters characters = [] {
        constexpr unsigned char kSoftHyphen = 0xAD;
        TByteCharacters table{};
        for (int b = 1; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            table[byte].character = byte == kSoftHyphen ? u'-' : VisibleSymbolFor(byte).unicode();
            table[byte].dim = !HasVisibleGlyph(byte);
        }
        return table;
    }();
    return characters;
}
