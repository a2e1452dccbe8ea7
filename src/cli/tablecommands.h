#pragma once

#include "commandoutput.h"

#include <string>

class TCommandLine;

// --export-table: the table (`defaultTable` unless --table names one) in
// the form asked for, on `out`; for a mapping, the entries it cannot hold
// are named on `err`. Exit status 0, or 1 when the table cannot be read.
//
// --import-table: the file's entries added to the table as "Salva" adds
// them (under its lock, merged with what changed meanwhile): a key the
// table has keeps its entry, each conflict and each line refused named on
// `err`, the new keys appended in key order; with --dry-run the lines that
// would be appended go to `out` and nothing is written. Exit status 0 when
// the file was read, 1 when it or the table cannot be read or the table
// cannot be written.
int RunTableCommand(const TCommandLine& command, const std::string& defaultTable, const TOutputSink& out,
                    const TOutputSink& err);
