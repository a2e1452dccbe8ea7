#include "bytefold.h"

#include "cp1252.h"

#include <QChar>

#include <map>

TByteFold MakeByteFold(QChar (*toChar)(unsigned char))
{
    std::map<char16_t, unsigned char> byteOf;
    for (int b = 0; b < 256; ++b)
        byteOf.emplace(toChar(static_cast<unsigned char>(b)).unicode(), static_cast<unsigned char>(b));
    TByteFold fold{};
    for (int b = 0; b < 256; ++b) {
        const QChar ch = toChar(static_cast<unsigned char>(b));
        const auto lower = byteOf.find(ch.toLower().unicode());
        fold[static_cast<std::size_t>(b)] = lower != byteOf.end() ? lower->second : static_cast<unsigned char>(b);
    }
    return fold;
}

const TByteFold& Cp1252Fold()
{
    static const TByteFold fold = MakeByteFold(&Cp1252ToChar);
    return fold;
}
