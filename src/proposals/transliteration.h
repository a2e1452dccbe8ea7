#pragma once

#include <optional>
#include <string>

// A character spelled with the letters of a narrower character set, as a
// typewriter would have: ç as "c", ß as "ss", € as "EUR", « as "<<", a
// double box line as "=". Nothing when no spelling makes sense (¤, √).
//
// The spelling is glibc's iconv with //TRANSLIT, always under the C.UTF-8
// locale's rules whatever the process locale is, so that a proposal does not
// depend on the operator's language settings; what iconv leaves out for the
// characters of our code pages is spelled by hand (transliteration.cpp).

// Plain ASCII text (0x20-0x7E). Accented vowels lose their accent here;
// the Italian vowel rule (à → a') is the proposer's.
std::optional<std::string> TransliterateToAscii(char16_t ch);
// Windows-1252 bytes, for a character that Windows-1252 does not have.
std::optional<std::string> TransliterateToCp1252(char16_t ch);
