#pragma once

#include "stringlist.h"

#include <string>

// The conversion table "CvTable" in the application folder: one entry per
// line, a character, "=" and the text that replaces it; bytes of code page
// 1252 with CR LF line ends when written.

std::string ConversionTablePath();

// The table's lines. A file that holds a NUL byte is refused (EError naming
// the file and the offset): the lines after it could not be kept, and a save
// would drop them. Throws EFOpenError when the file cannot be read.
TStringList ReadConversionTable(const std::string& path);
