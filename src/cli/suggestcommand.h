#pragma once

#include "proposaltarget.h"
#include "spoolcommands.h"

#include <string>
#include <vector>

class TCodePage;
class TTableEntries;

// --suggest: one table line per byte to convert of the spool text of all
// `arguments` (a folder standing for its spools, spoolfolder.h), in byte
// order, exactly as "Salva" writes it: the byte, "=", the proposed
// replacement for `target` with the bytes read in `codePage`, CR LF. With
// `allBytes`, every byte outside 0x20-0x7E found, with an entry or not. The
// bytes without a proposal go to `err`, named in one line. Throws EError
// for a spool that cannot be read.
void WriteSuggestions(const std::vector<std::string>& arguments, const TTableEntries& table,
                      const TCodePage& codePage, TProposalTarget target, bool allBytes, const TOutputSink& out,
                      const TOutputSink& err);
