#include "transliteration.h"

#include "utf8.h"

#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <locale.h>

namespace {

// What iconv's rules (glibc 2.36, C.UTF-8) leave out among the upper halves
// of Windows-1252, CP437, CP850, ISO-8859-1 and ISO-8859-15, spelled by hand
// in ASCII: a few symbols, CP437's Greek letters, and the double and mixed
// box lines and the blocks (iconv knows only the single lines). Left
// without a spelling on purpose: ¤ § ¶ √ ∞ ∩ ⌐ ⌠ ⌡.
const char* HandSpelling(char16_t ch)
{
    switch (ch) {
    case u'°': return "o";
    case u'¨': return "\"";
    case u'¯': return "-";
    case u'¿': return "?"; // iconv's own "?" means "no spelling"
    case u'‡': return "+";
    case u'‰': return "o/oo";
    case u'∙': return ".";
    case u'≈': return "~";
    case u'≡': return "=";
    case u'‗': return "_";
    case u'■': return "#";
    case u'Γ': return "G";
    case u'Θ': return "TH";
    case u'Σ': return "S";
    case u'Φ': return "PH";
    case u'Ω': return "O";
    case u'α': return "a";
    case u'δ': return "d";
    case u'ε': return "e";
    case u'π': return "p";
    case u'σ': return "s";
    case u'τ': return "t";
    case u'φ': return "ph";
    default: break;
    }
    // Box drawing: a line along one axis is "-", "=" or "|"; anything that
    // joins lines is "+".
    if (ch >= 0x2500 && ch <= 0x257F) {
        switch (ch) {
        case u'═': return "=";
        case u'─': case u'━': case u'┄': case u'┅': case u'┈': case u'┉': case u'╌': case u'╍':
        case u'╴': case u'╶': case u'╸': case u'╺': case u'╼': case u'╾': return "-";
        case u'│': case u'┃': case u'║': case u'┆': case u'┇': case u'┊': case u'┋': case u'╎':
        case u'╏': case u'╵': case u'╷': case u'╹': case u'╻': case u'╽': case u'╿': return "|";
        default: return "+";
        }
    }
    // Blocks and shades.
    if (ch >= 0x2580 && ch <= 0x259F)
        return "#";
    return nullptr;
}

// The rules are C.UTF-8's: its transliteration tables are glibc's own and
// the locale is always installed. Null when it cannot be had (the rules
// are then those of the plain C locale).
locale_t TransliterationLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

std::string Utf8(char16_t ch)
{
    std::string bytes;
    AppendUtf8(bytes, ch);
    return bytes;
}

// iconv's spelling of `ch` in `charset`, or nothing: a failure, or the "?"
// it writes for a character it cannot spell.
std::optional<std::string> Iconv(char16_t ch, const char* charset)
{
    if (ch >= 0xD800 && ch <= 0xDFFF)
        return std::nullopt;
    const locale_t locale = TransliterationLocale();
    const locale_t previous = locale ? uselocale(locale) : static_cast<locale_t>(nullptr);
    std::optional<std::string> result;
    const iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        std::string in = Utf8(ch);
        char out[64];
        char* inAt = in.data();
        std::size_t inLeft = in.size();
        char* outAt = out;
        std::size_t outLeft = sizeof out;
        const std::size_t done = iconv(cd, &inAt, &inLeft, &outAt, &outLeft);
        if (done != static_cast<std::size_t>(-1) && inLeft == 0)
            result.emplace(out, static_cast<std::size_t>(outAt - out));
        iconv_close(cd);
    }
    if (locale)
        uselocale(previous);
    if (result && (result->empty() || result->find('?') != std::string::npos))
        return std::nullopt;
    return result;
}

bool IsText(const std::string& bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return !bytes.empty();
}

} // namespace

std::optional<std::string> TransliterateToAscii(char16_t ch)
{
    if (const auto spelled = Iconv(ch, "ASCII//TRANSLIT"); spelled && IsText(*spelled))
        return spelled;
    if (const char* hand = HandSpelling(ch))
        return std::string(hand);
    return std::nullopt;
}

std::optional<std::string> TransliterateToCp1252(char16_t ch)
{
    if (const auto spelled = Iconv(ch, "CP1252//TRANSLIT"); spelled && IsText(*spelled))
        return spelled;
    if (const char* hand = HandSpelling(ch))
        return std::string(hand);
    return std::nullopt;
}
