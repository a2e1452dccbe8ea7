/*
 * Gives bytes their background tint from table coverage; an entry wins over a pending conversion.
 */
#include "cellmarks.h"

#include "tableentries.h"

QColor MarkFor(unsigned char byte, const TTableEntries& table)
{
    if (table.Has(byte))
        return kMarkInTable;
    return table.ToConvert(byte) ? kMarkToConvert : QColor();
}

TByteTints MarkTints(const TTableEntries& table)
{
    TByteTints tints;
    // Byte 0 keeps its default-constructed tint.
    for (int b = 1; b < 256; ++b)
        tints[static_cast<std::size_t>(b)] = MarkFor(static_cast<unsigned char>(b), table);
    return tints;
}
