#pragma once

#include "proposaltarget.h"
#include "commandoutput.h"

#include <string>
#include <vector>

class TCodePage;
class TCoverageCache;
class TTableEntries;

// --suggest: one table line per byte to convert of the spool text of all
// `arguments` (a folder standing for its spools, SpoolArguments), in byte
// order, exactly as "Salva" writes it: the byte, "=", the proposed
// replacement for `target` with the bytes read in `codePage`, CR LF. With
// `allBytes`, every byte outside 0x20-0x7E found, with an entry or not. The
// bytes without a proposal go to `err`, named in one line. The spools are
// counted on all cores with `cache` (may be null), as --check counts them.
// Throws EError for a spool or a folder that cannot be read.
void WriteSuggestions(const std::vector<std::string>& arguments, const TTableEntries& table,
                      const TCodePage& codePage, TProposalTarget target, bool allBytes, const TOutputSink& out,
                      const TOutputSink& err, const TCoverageCache* cache);
