#pragma once

#include <string>

// The Unicode name of a character in capitals ("LATIN SMALL LETTER A WITH
// GRAVE"), as code page mapping files name it: from ICU, and for the
// control characters, which have no name of their own, their usual alias
// ("ESCAPE"); "<control-0081>" for a control without one.
std::string UnicodeName(char32_t character);
