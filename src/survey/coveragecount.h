#pragma once

#include "spoolcoverage.h"

#include <functional>
#include <string>

// Counts the spool at `path` (the reader its name calls for) now, on this
// thread: the counts and first occurrences of its whole text, and the
// identity of the file that was read. A file that cannot be read, or that
// changes while it is counted, gives a coverage with the reason and no
// counts. When `cancelled` says so meanwhile, the counting stops early and
// the result is not to be used.
TSpoolCoverage CountCoverage(const std::string& path, const std::function<bool()>& cancelled = {});
