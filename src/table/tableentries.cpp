/*
 * Turns table lines into a lookup by byte, then uses it to convert text. The constructor gathers
 * the replacements and packs them into one string, which Apply reads through Replacement.
 */
#include "tableentries.h"

#include "stringlist.h"

TTableEntries::TTableEntries(const TStringList& lines)
{
    std::array<std::string_view, 256> replacements;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string_view line = lines[i];
        std::size_t keyLength = line.find('=');
        if (keyLength == std::string_view::npos)
            continue;
        if (keyLength == 0 && line.size() >= 2 && line[1] == '=')
            keyLength = 1; // "==": the entry of "="
        if (keyLength != 1)
            continue;
        const auto byte = static_cast<unsigned char>(line[0]);
        if (m_has[byte])
            continue;
        m_has[byte] = true;
        // Skips the key and its "=": "a=xy" gives "xy", "==x" gives "x". The view points into
        // `lines`, so the text is copied below.
        replacements[byte] = line.substr(2);
    }
    for (int b = 0; b < 256; ++b) {
        m_start[b] = m_replacements.size();
        m_length[b] = replacements[b].size();
        m_replacements.append(replacements[b]);
    }
}

void TTableEntries::Apply(std::string_view bytes, std::string& out) const
{
    std::size_t from = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!m_has[byte])
            continue;
        // Unconverted bytes are copied a run at a time, up to this one.
        out.append(bytes.substr(from, i - from));
        out.append(Replacement(byte));
        from = i + 1;
    }
    out.append(bytes.substr(from));
}

bool TTableEntries::operator==(const TTableEntries& other) const
{
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        // Has is compared too, since "a=" and no entry both give an empty replacement.
        if (Has(byte) != other.Has(byte) || Replacement(byte) != other.Replacement(byte))
            return false;
    }
    return true;
}
