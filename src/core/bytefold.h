#pragma once

#include <array>

// Case folding on the bytes of a single-byte code page: each byte maps to
// the byte of its lower-case letter when the code page holds both letters
// of the pair (A-Z, and the accented letters such as À/à, Š/š, Ÿ/ÿ), and to
// itself otherwise. Two bytes are equal without regard to case when they
// fold to the same byte. Each code page has its own (codepage.h).
using TByteFold = std::array<unsigned char, 256>;

// The fold table of code page 1252.
const TByteFold& Cp1252Fold();
