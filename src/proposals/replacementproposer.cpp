/*
 * Works out the replacement of all 256 bytes up front, for one code page and one target. The
 * constructor turns each byte that has a glyph into its character, and Propose hands that to the
 * target's speller. ProposeFor then only reads the finished table, so its cost does not depend on
 * the target.
 */
#include "replacementproposer.h"

#include "codepage.h"
#include "cp1252.h"
#include "htmlentities.h"
#include "transliteration.h"

#include <QString>

namespace {

std::string Utf8(QChar ch)
{
    const QByteArray bytes = QString(ch).toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string Html(char16_t ch)
{
    // Names come before the ASCII test, which would otherwise let "&" and "<" through as
    // themselves.
    if (const char* name = HtmlEntityName(ch))
        return std::string("&") + name + ';';
    if (ch < 0x80)
        return std::string(1, static_cast<char>(ch));
    return "&#" + std::to_string(ch) + ';';
}

std::string Rtf(char16_t ch)
{
    // RTF's own syntax characters are ASCII too, so they must be caught before the next test.
    if (ch == u'\\' || ch == u'{' || ch == u'}')
        return std::string{'\\', static_cast<char>(ch)};
    if (ch < 0x80)
        return std::string(1, static_cast<char>(ch));
    if (const auto byte = CharToCp1252(QChar(ch))) {
        static constexpr char kHex[] = "0123456789abcdef";
        return std::string{'\\', '\'', kHex[*byte >> 4], kHex[*byte & 0xF]};
    }
    // \u takes a signed 16-bit number; "?" is what a reader without
    // Unicode shows.
    const int n = ch > 0x7FFF ? static_cast<int>(ch) - 0x10000 : static_cast<int>(ch);
    return "\\u" + std::to_string(n) + '?';
}

std::optional<std::string> Ascii(char16_t ch)
{
    if (ch < 0x80)
        return std::string(1, static_cast<char>(ch));
    // Must precede the transliteration, which drops the accent: à would become "a" instead of
    // "a'".
    if (auto vowel = ItalianVowel(ch))
        return vowel;
    return TransliterateToAscii(ch);
}

std::optional<std::string> Cp1252(char16_t ch)
{
    if (const auto byte = CharToCp1252(QChar(ch)))
        return std::string(1, static_cast<char>(*byte));
    return TransliterateToCp1252(ch);
}

std::optional<std::string> Propose(char16_t ch, TProposalTarget target)
{
    switch (target) {
    case TProposalTarget::Cp1252: return Cp1252(ch);
    case TProposalTarget::Ascii: return Ascii(ch);
    case TProposalTarget::Utf8: return Utf8(QChar(ch));
    case TProposalTarget::Html: return Html(ch);
    case TProposalTarget::Rtf: return Rtf(ch);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> ItalianVowel(char16_t ch)
{
    const QChar c(ch);
    if (c.decompositionTag() != QChar::Canonical)
        return std::nullopt;
    const QString parts = c.decomposition();
    // U+0300 is the combining grave and U+0301 the acute; ä splits into a and U+0308 and is
    // refused here.
    if (parts.size() != 2 || (parts[1] != QChar(0x0300) && parts[1] != QChar(0x0301)))
        return std::nullopt;
    const char16_t base = parts[0].unicode();
    // The range test guards the narrowing cast: U+0161 would be cut to 0x61 and pass for "a".
    if (base >= 0x80 || std::string_view("aeiouAEIOU").find(static_cast<char>(base)) == std::string_view::npos)
        return std::nullopt;
    return std::string{static_cast<char>(base), '\''};
}

TReplacementProposer::TReplacementProposer(const TCodePage& codePage, TProposalTarget target) : m_target(target)
{
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        // Bytes skipped here keep an empty optional, which ProposeFor reports in `without`.
        if (codePage.HasGlyph(byte))
            m_proposals[byte] = Propose(codePage.ToChar(byte).unicode(), target);
    }
}

TProposals ProposeFor(std::string_view bytes, const TReplacementProposer& proposer)
{
    TProposals proposals;
    std::array<bool, 256> seen{};
    for (const char c : bytes) {
        // A plain char may be negative, and would then index outside `seen`.
        const auto byte = static_cast<unsigned char>(c);
        if (seen[byte])
            continue;
        seen[byte] = true;
        if (const auto& proposal = proposer.Proposal(byte))
            proposals.entries.emplace_back(byte, *proposal);
        else
            proposals.without.push_back(c);
    }
    return proposals;
}

std::string TableLine(unsigned char key, std::string_view replacement)
{
    // The count form keeps a key byte of 0 as a real first character.
    std::string line(1, static_cast<char>(key));
    line += '=';
    line += replacement;
    return line;
}
