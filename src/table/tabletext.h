#pragma once

#include <functional>
#include <string>
#include <string_view>

class QString;

// Helpers of the table file forms: lines, blanks, comments, hex.

// `bytes` without a leading UTF-8 byte order mark.
std::string_view WithoutByteOrderMark(std::string_view bytes);
// Calls `take(lineNumber, line)` for each line of `bytes` (from 1; CR LF, a
// lone CR and a lone LF each end a line; a final line end adds no line; a
// NUL stays in its line) until it answers false.
void ForEachTextLine(std::string_view bytes, const std::function<bool(int number, std::string_view line)>& take);
// Without the spaces and tabs at either end.
std::string_view TrimBlanks(std::string_view text);
// A line (trimmed) that is a comment: "#", ";" or "//" first.
bool IsCommentLine(std::string_view trimmed);
// Whether `bytes` are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);

// "E0": two upper-case hex digits.
std::string HexByte(unsigned char byte);
// Every byte as two upper-case hex digits, one after the other.
std::string HexBytes(std::string_view bytes);
// The value of a hex digit, or -1.
int HexDigit(char c);

// `text` as the conversion table's bytes (Windows-1252) in `bytes`; false
// when it cannot be, with the first character Windows-1252 lacks (UTF-8)
// in `missing`.
bool TableBytesOf(const QString& text, std::string& bytes, std::string& missing);
// "«→» (U+2192) non esiste in Windows-1252" for the character `missing`.
std::string NotInWindows1252(const std::string& missing);
