#pragma once

#include <string>
#include <vector>

// The spools a command line argument stands for: a folder its "*.spool"
// and "*.txt" files (the extension in any case; not hidden ones, not
// subfolders; links as what they lead to), in the order the window's file
// list shows them; anything else itself. Throws EFOpenError for a folder
// that cannot be read.
std::vector<std::string> SpoolsOf(const std::vector<std::string>& arguments);
