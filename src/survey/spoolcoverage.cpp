#include "spoolcoverage.h"

#include "codepage.h"
#include "tableentries.h"

int ToConvertCount(const TSpoolCoverage& coverage, const TTableEntries& table)
{
    int n = 0;
    for (int b = 0; b < 256; ++b)
        n += coverage.count[b] && table.ToConvert(static_cast<unsigned char>(b));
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
