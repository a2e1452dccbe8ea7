#pragma once

#include <string>

// Appends the UTF-8 bytes of code point `code` (below U+110000) to `out`.
void AppendUtf8(std::string& out, char32_t code);
