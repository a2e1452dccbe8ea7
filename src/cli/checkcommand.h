#pragma once

#include "commandoutput.h"
#include "controlsequences.h"
#include "coveragecount.h"
#include "spoolcoverage.h"

#include <optional>
#include <string>
#include <vector>

class TCodePage;
class TCommandLine;
class TCoverageCache;
class TTableEntries;

// The spools that the FILE and FOLDER arguments stand for: a file as
// given, a folder as its spools (SpoolsOfFolder: *.spool and *.txt, not its
// subfolders, in name order). A folder that cannot be read adds its
// message to `unreadable`.
std::vector<std::string> SpoolArguments(const std::vector<std::string>& arguments,
                                        std::vector<std::string>& unreadable);
// The same, with the identity of each spool of a folder as its listing
// found it (none for a file given by name); each folder's pack of
// `reading` in `cache` (may be null) is read while the folder is listed.
std::vector<std::string> SpoolArguments(const std::vector<std::string>& arguments,
                                        std::vector<std::string>& unreadable,
                                        std::vector<std::optional<TFileIdentity>>& identities,
                                        const TCoverageCache* cache = nullptr, TCoverageReading reading = {});

// --check: the header line `codice hex carattere file pagina riga colonna
// contesto`, then for every byte that `table` must still learn, by code,
// one row per spool that holds it outside control sequences (in the order
// of `paths`) with its first occurrence. Spools that could not be read are
// left out; their messages are the caller's to give.
void WriteCheck(const std::vector<std::string>& paths, const std::vector<TCoverageRef>& coverages,
                const TTableEntries& table, const TCodePage& codePage, const TOutputSink& out);
// The same, and the spools that could not be read with their reasons, as
// one JSON document (shape in the README); with `apart` (sequences looked
// for), each character says how many of its occurrences lie inside them.
void WriteCheckJson(const std::vector<std::string>& paths, const std::vector<TCoverageRef>& coverages,
                    const TTableEntries& table, const TCodePage& codePage, const TOutputSink& out,
                    bool apart = false);
// --inventory --json: one record per spool with its characters (only those
// to convert, outside control sequences, with `missingOnly`); `apart` as above.
void WriteInventoryJson(const std::vector<std::string>& paths, const std::vector<TCoverageRef>& coverages,
                        const TTableEntries& table, const TCodePage& codePage, bool missingOnly,
                        const TOutputSink& out, bool apart = false);

// The summary on standard error: "N caratteri da convertire in M spool su
// K" ("1 carattere ..."), or "Tutto convertito: K spool", K the spools read,
// followed by "; U non leggibili" when `unreadable` spools or folders could
// not be read.
std::string CheckSummary(const std::vector<TCoverageRef>& coverages, const TTableEntries& table,
                         std::size_t unreadable);

// Exit statuses of --check.
constexpr int kCheckConverted = 0;
constexpr int kCheckToConvert = 1;
constexpr int kCheckUnreadable = 3;

// Runs --check: the table, then every spool on all cores, pages breaking
// by --page-break and `sequences` told apart, with `cache` (may be null),
// which keeps each reading's counts apart; the rows to `out`, messages and
// the summary to `err`.
int RunCheck(const TCommandLine& command, const TCodePage& codePage, const std::string& defaultTable,
             const TCoverageCache* cache, const TOutputSink& out, const TOutputSink& err,
             TSequenceSet sequences = TSequenceSet::None);
