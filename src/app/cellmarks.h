#pragma once

#include "bytecharacters.h"

#include <QColor>

class TTableEntries;

// The marks that tell the table's coverage at a glance, in the grid and in
// the "Caratteri" panel: a byte with an entry in CvTable gets one pale tint,
// a byte outside printable ASCII (0x20-0x7E) without an entry another; any
// other byte none.

inline const QColor kMarkInTable(0xD4, 0xEE, 0xD0);   // pale green
inline const QColor kMarkToConvert(0xFF, 0xDC, 0xB4); // pale amber
// The bytes of printer control sequences, whatever their entries.
inline const QColor kMarkSequence(0xD6, 0xE0, 0xF5); // pale blue

// The byte's tint, or an invalid colour for none.
QColor MarkFor(unsigned char byte, const TTableEntries& table);
// The tint of every byte value, for the grid.
TByteTints MarkTints(const TTableEntries& table);
