/*
 * Splits, trims, classifies and converts the text of table files. The line and blank helpers
 * return views into the caller's bytes and copy nothing, so those bytes must outlive the views.
 */
#include "tabletext.h"

#include "cp1252.h"

#include <QString>
#include <QStringDecoder>

std::string_view WithoutByteOrderMark(std::string_view bytes)
{
    // A view shorter than three bytes yields a shorter prefix, which cannot match, so short and
    // empty input comes back as it is.
    return bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
}

void ForEachTextLine(std::string_view bytes, const std::function<bool(int number, std::string_view line)>& take)
{
    int number = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = bytes.size();
        if (!take(++number, bytes.substr(at, end - at)))
            return;
        at = end;
        if (at < bytes.size())
            at += bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
    }
}

std::string_view TrimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsCommentLine(std::string_view trimmed)
{
    return !trimmed.empty() && (trimmed[0] == '#' || trimmed[0] == ';' || trimmed.substr(0, 2) == "//");
}

bool IsUtf8(std::string_view bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of a remainder kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts lazily: without the assignment to a QString nothing is decoded and
    // hasError() has nothing to report.
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    (void)text;
    return !decoder.hasError();
}

std::string HexByte(unsigned char byte)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {kHex[byte >> 4], kHex[byte & 0xF]};
}

std::string HexBytes(std::string_view bytes)
{
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes)
        hex += HexByte(static_cast<unsigned char>(c));
    return hex;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Converts the whole text at once, and looks for the culprit one character at a time only when
// that fails.
bool TableBytesOf(const QString& text, std::string& bytes, std::string& missing)
{
    if (auto converted = StringToCp1252(text)) {
        bytes = std::move(*converted);
        return true;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is tried as one character, so `missing` never holds half of one.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        if (!StringToCp1252(ch)) {
            missing = ch.toUtf8().toStdString();
            break;
        }
        i += n - 1;
    }
    return false;
}

std::string NotInWindows1252(const std::string& missing)
{
    if (missing.empty())
        return "la sostituzione non esiste in Windows-1252";
    const QString ch = QString::fromStdString(missing);
    // Two UTF-16 units are a surrogate pair, joined into one code point; short codes are padded,
    // 0x101 to "0101".
    const char32_t code = ch.size() == 2 ? QChar::surrogateToUcs4(ch[0], ch[1]) : ch[0].unicode();
    return "\xC2\xAB" + missing + "\xC2\xBB (U+" + QString::number(code, 16).toUpper().rightJustified(4, u'0').toStdString() +
           ") non esiste in Windows-1252";
}
