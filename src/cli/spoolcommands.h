#pragma once

#include "commandoutput.h"
#include "pagerule.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "controlsequences.h"

class TCodePage;
class TCommandLine;
class TCoverageCache;
class TTableEntries;

// The window-less commands, with the code the window uses: the spool
// readers and their page scan, the table's entries.

// --inventory: UTF-8 text, tab-separated, a title line and then one row per
// distinct byte of the spool text of all `files` together, by code: code,
// hex, the character as the grid shows it in `codePage`, occurrences over
// all files, NAME:PAGE of the first occurrence (files in the order given),
// "sì" or "no", the replacement. `missingOnly` keeps the rows with "no"
// whose code lies outside 0x20-0x7E. The files are counted on all cores,
// with `cache` when given. With `sequences`, a column in_sequenze after the
// occurrences says how many of them lie inside those control sequences, and
// `missingOnly` leaves out a byte that shows only there. Pages break by
// `rule`, whose breaks are not counted. With sequences or a rule other than
// the default each file is scanned so, on all cores, not taken from the
// cache (its first pages count the occurrences inside sequences too). Throws
// the error of the first file named that cannot be read.
void WriteInventory(const std::vector<std::string>& files, const TTableEntries& table, const TCodePage& codePage,
                    bool missingOnly, const TOutputSink& out, const TCoverageCache* cache = nullptr,
                    TSequenceSet sequences = TSequenceSet::None, TPageRule rule = {});


// --convert: every line of the spool text (of page `page` only, when it is
// not 0), each byte that has an entry replaced by its replacement, the
// form feeds that break a page included, then CR LF; pages break by `rule`.
// Under a reading of `sequences`, a NUL inside one is a byte of the text
// (written as it is: the table has no entry for it), which ends at the
// first NUL outside them.
// Throws EError for a file that cannot be read or a page it does not have.
void WriteConversion(const std::string& file, long long page, const TTableEntries& table, const TOutputSink& out,
                     TPageRule rule = {}, TSequenceSet sequences = TSequenceSet::None);

// Runs the command `command` asks for (--inventory, --convert or --suggest): reads the
// table (`defaultTable` unless --table names one), then the spools. A
// failure goes to `err` as the window's error box would show it, and the
// exit status is then 1; otherwise 0. --check goes to RunCheck
// (checkcommand.h). The spools' counts are remembered in the user's cache.
// `sequences`: those --inventory and --check count apart.
int RunSpoolCommand(const TCommandLine& command, const TCodePage& codePage, const std::string& defaultTable,
                    const TOutputSink& out, const TOutputSink& err, TSequenceSet sequences = TSequenceSet::None);
