#include "cellmarks.h"

#include "tableentries.h"

bool IsToConvert(unsigned char byte, const TTableEntries& table)
{
    return (byte < 0x20 || byte > 0x7E) && !table.Has(byte);
}

QColor MarkFor(unsigned char byte, const TTableEntries& table)
{
    if (table.Has(byte))
        return kMarkInTable;
    return IsToConvert(byte, table) ? kMarkToConvert : QColor();
}

TByteTints MarkTints(const TTableEntries& table)
{
    TByteTints tints;
    for (int b = 1; b < 256; ++b)
        tints[static_cast<std::size_t>(b)] = MarkFor(static_cast<unsigned char>(b), table);
    return tints;
}
