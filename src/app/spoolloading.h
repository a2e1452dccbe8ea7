#pragma once

#include <string>

class QString;
class TSpoolGrid;
class TValueListEditor;

// The spool readers as the window calls them: they read the file into a
// document, put its header items into the header list and the document into
// the grid, which shows page 1. The page index goes on in the background
// once the caller starts it.

// Reads a ".spool" container: the header list is emptied first, the file is
// opened unshared, the header fills the header list, and the text goes to
// the grid. The wait cursor shows from the open to the end. The file is
// held unshared until the reader returns. Throws EFOpenError,
// ESpoolFormatError (with the file named).
void LoadSpoolFile(const QString& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows);

// Reads a ".txt" spool: its first line is the header, the rest the text. An
// empty file changes nothing. Always returns true. Throws EFOpenError.
bool LoadTextFile(const QString& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows);

// The same two, for a path given as the file system's bytes, which need not
// be UTF-8.
void LoadSpoolFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows);
bool LoadTextFile(const std::string& path, TValueListEditor& header, TSpoolGrid& grid, int pageRows);
