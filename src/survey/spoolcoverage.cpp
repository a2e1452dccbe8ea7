#include "spoolcoverage.h"

#include "codepage.h"
#include "tableentries.h"

TFirstOccurrence& TFirstOccurrences::Set(unsigned char byte)
{
    if (!m_slot[byte]) {
        m_occurrences.emplace_back();
        m_slot[byte] = static_cast<std::uint16_t>(m_occurrences.size());
    }
    return m_occurrences[m_slot[byte] - 1u];
}

bool TFirstOccurrences::operator==(const TFirstOccurrences& other) const
{
    for (int b = 0; b < 256; ++b)
        if (!((*this)[static_cast<unsigned char>(b)] == other[static_cast<unsigned char>(b)]))
            return false;
    return true;
}

int ToConvertCount(const TSpoolCoverage& coverage, const TTableEntries& table)
{
    int n = 0;
    for (int b = 0; b < 256; ++b)
        n += coverage.HoldsOutside(static_cast<unsigned char>(b)) && table.ToConvert(static_cast<unsigned char>(b));
    return n;
}

QString ContextText(const TSpoolCoverage& coverage, unsigned char byte, const TCodePage& codePage)
{
    const TFirstOccurrence& first = coverage.first[byte];
    QString text;
    const auto add = [&](unsigned char b) { text += b == '\t' ? QChar(u'→') : codePage.Symbol(b); };
    for (const char b : first.before)
        add(static_cast<unsigned char>(b));
    add(byte);
    for (const char b : first.after)
        add(static_cast<unsigned char>(b));
    return text;
}
