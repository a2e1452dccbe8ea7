/*
 * Builds one constant object per code page and converts between bytes and characters through it.
 * Each object keeps a pointer to its 256-entry character table, from which the constructor derives
 * the cell symbols and the case folds. Decoding is a plain lookup in that table; encoding searches
 * it backwards, and the constructor already relies on that search for the folds.
 */
#include "codepage.h"

#include "codepagetables.h"

#include <algorithm>

namespace {

constexpr char16_t kSoftHyphen = 0x00AD;

// A byte without a character of its own: a C0 or C1 control.
bool IsControl(char16_t u) { return u < 0x20 || (u >= 0x7F && u < 0xA0); }

} // namespace

TCodePage::TCodePage(TCodePageId id, const char* name, const char16_t* toUnicode)
    : m_id(id), m_name(name), m_toUnicode(toUnicode)
{
    for (int b = 0; b < 256; ++b) {
        const char16_t u = toUnicode[b];
        // Bytes below 0x20 and 0x7F are the printer's controls in every code
        // page, whatever glyph an old screen font gave them.
        const bool control = b < 0x20 || b == 0x7F || IsControl(u);
        m_hasGlyph[b] = !control;
        // The byte is tested before its character, so 0x0A shows as U+240A even where the table
        // gives it a drawn glyph.
        if (b < 0x20)
            m_symbols[b] = static_cast<char16_t>(0x2400 + b); // control pictures: NUL..US
        else if (b == 0x7F)
            m_symbols[b] = 0x2421; // symbol for delete
        else if (control)
            m_symbols[b] = 0x2426; // substitute: no character here
        else
            m_symbols[b] = u == kSoftHyphen ? char16_t(u'-') : u;
    }
    for (int b = 0; b < 256; ++b) {
        m_fold[b] = static_cast<unsigned char>(b);
        if (!m_hasGlyph[b])
            continue;
        const char16_t folded = QChar(toUnicode[b]).toCaseFolded().unicode();
        if (folded == toUnicode[b])
            continue;
        // A byte folds only when the page also holds the folded character: in Windows-1252 À
        // (0xC0) becomes 0xE0, while µ folds to a Greek letter the page lacks and keeps its own
        // byte.
        if (const auto byte = FromChar(QChar(folded)))
            m_fold[b] = *byte;
    }
}

const TCodePage& TCodePage::Get(TCodePageId id)
{
    // Built once, on the first call. The entries must stand in the order of TCodePageId, whose
    // value is the index below.
    static const TCodePage pages[] = {
        {TCodePageId::Windows1252, "Windows-1252", kWindows1252},
        {TCodePageId::Cp437, "CP437", kCp437},
        {TCodePageId::Cp850, "CP850", kCp850},
        {TCodePageId::Iso8859_1, "ISO-8859-1", kIso8859_1},
        {TCodePageId::Iso8859_15, "ISO-8859-15", kIso8859_15},
    };
    return pages[static_cast<int>(id)];
}

const std::array<TCodePageId, 5>& TCodePage::All()
{
    static constexpr std::array<TCodePageId, 5> ids = {TCodePageId::Windows1252, TCodePageId::Cp437,
                                                       TCodePageId::Cp850, TCodePageId::Iso8859_1,
                                                       TCodePageId::Iso8859_15};
    return ids;
}

const TCodePage* TCodePage::ByName(std::string_view name)
{
    for (const TCodePageId id : All()) {
        const TCodePage& page = Get(id);
        const std::string_view own(page.Name());
        // The sizes are compared first because std::equal would read past the end of a shorter
        // name.
        if (own.size() == name.size() &&
            std::equal(own.begin(), own.end(), name.begin(), [](char a, char b) {
                return QChar::toUpper(static_cast<char16_t>(a)) == QChar::toUpper(static_cast<char16_t>(b));
            }))
            return &page;
    }
    return nullptr;
}

QString TCodePage::ToString(std::string_view bytes) const
{
    QString s;
    s.resize(static_cast<qsizetype>(bytes.size()));
    QChar* out = s.data();
    for (char c : bytes)
        *out++ = QChar(m_toUnicode[static_cast<unsigned char>(c)]);
    return s;
}

std::optional<unsigned char> TCodePage::FromChar(QChar ch) const
{
    // Characters outside the page's identity range need the scan: in Windows-1252 the euro sign,
    // U+20AC, is found at 0x80. If a table repeats a character, the lowest byte wins.
    const char16_t u = ch.unicode();
    // Most characters are the byte of the same value; look there first.
    if (u < 256 && m_toUnicode[u] == u)
        return static_cast<unsigned char>(u);
    for (int b = 0; b < 256; ++b)
        if (m_toUnicode[b] == u)
            return static_cast<unsigned char>(b);
    return std::nullopt;
}

std::optional<std::string> TCodePage::FromString(const QString& text) const
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (QChar ch : text) {
        const auto b = FromChar(ch);
        // A single character without a byte rejects the whole text, so no caller gets a partial
        // conversion.
        if (!b)
            return std::nullopt;
        bytes.push_back(static_cast<char>(*b));
    }
    return bytes;
}
