/*
 * Carries file system bytes through QString and back without loss. ArgumentText decodes one UTF-8
 * sequence at a time and stores each byte that starts no valid one as a lone low surrogate;
 * ArgumentBytes reverses that, and ShownArgument puts U+FFFD in its place for display. The scheme
 * rests on Sequence refusing encoded surrogates, so valid input cannot produce an escape.
 */
#include "argumentbytes.h"

#include "utf8.h"

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// Starts at 0x80 because a byte below that is valid UTF-8 by itself and needs no escape.
bool IsEscape(char16_t unit) { return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF; }

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point of the valid UTF-8 sequence at the start of `bytes` and its
// length, or a length of 0 when the sequence is not valid (overlong,
// surrogate, past U+10FFFF, cut short).
std::pair<char32_t, std::size_t> Sequence(std::string_view bytes)
{
    // `bytes` must not be empty.
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    if (b0 < 0x80)
        return {b0, 1};
    std::size_t length = 0;
    char32_t code = 0;
    // The smallest code that needs this length: C0 AF would give 0x2F, below 0x80, and is refused
    // as overlong.
    char32_t least = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        code = b0 & 0x1F;
        least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        code = b0 & 0x0F;
        least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        code = b0 & 0x07;
        least = 0x10000;
    } else {
        return {0, 0};
    }
    if (bytes.size() < length)
        return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (!IsContinuation(b))
            return {0, 0};
        // For C3 A8, 0x03 shifted by six is 0xC0, and 0x28 added makes 0xE8.
        code = (code << 6) | (b & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {0, 0};
    return {code, length};
}

} // namespace

QString ArgumentText(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    while (!bytes.empty()) {
        const auto [code, length] = Sequence(bytes);
        if (length == 0) {
            // Gives up a single byte, then tries again at the next. In E8 2E the first byte
            // announces three, but 2E continues nothing: E8 becomes U+DCE8 and 2E is read as a
            // full stop.
            text += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[0])));
            bytes.remove_prefix(1);
            continue;
        }
        const char32_t one[1] = {code};
        text += QString::fromUcs4(one, 1);
        bytes.remove_prefix(length);
    }
    return text;
}

std::string ArgumentBytes(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // Pairs come first because their low half may lie in the escape range: U+1F480 is D83D
        // DC80, and its DC80 is no escaped byte.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (IsEscape(unit)) {
            bytes += static_cast<char>(unit - kEscapeBase);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

QString ShownArgument(const QString& text)
{
    QString shown = text;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const bool pair = shown[i].isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate();
        // Steps over the low half, which would otherwise be replaced as an escape.
        if (pair)
            ++i;
        else if (IsEscape(shown[i].unicode()))
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}
