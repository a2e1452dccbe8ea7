#pragma once

#include <array>

class QChar;

// Case folding on the bytes of a single-byte code page: each byte maps to
// the byte of its lower-case letter when the code page holds both letters
// of the pair (A-Z, and the accented letters such as À/à, Š/š, Ÿ/ÿ), and to
// itself otherwise. Two bytes are equal without regard to case when they
// fold to the same byte.
using TByteFold = std::array<unsigned char, 256>;

// The fold table of the code page that `toChar` decodes.
TByteFold MakeByteFold(QChar (*toChar)(unsigned char));

// The fold table of code page 1252.
const TByteFold& Cp1252Fold();
