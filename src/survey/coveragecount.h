#pragma once

#include "controlsequences.h"
#include "pagerule.h"
#include "spoolcoverage.h"

#include <functional>
#include <string>

// How a spool is read for its coverage: where its pages break, and the
// control sequences whose bytes are told apart. The default reading (a
// form feed at a line's end, no sequences) is the one remembered.
struct TCoverageReading {
    TPageRule rule;
    TSequenceSet sequences = TSequenceSet::None;

    [[nodiscard]] bool IsDefault() const { return rule.IsDefault() && sequences == TSequenceSet::None; }
    bool operator==(const TCoverageReading&) const = default;
};

// Counts the spool at `path` (the reader its name calls for) now, on this
// thread: the counts and first occurrences of its whole text, and the
// identity of the file that was read. A file that cannot be read, or that
// changes while it is counted, gives a coverage with the reason and no
// counts. When `cancelled` says so meanwhile, the counting stops early and
// the result is not to be used.
//
// Pages, lines and columns follow `reading`'s page rule (a form feed that
// breaks a page is neither counted nor a cell, so a column counts the
// cells the grid shows). With its sequences, `inSequences` says how many
// of each byte lie inside them, and a byte that shows outside them has
// its first occurrence outside them; finding it may read the text a
// second time, up to that occurrence.
TSpoolCoverage CountCoverage(const std::string& path, const std::function<bool()>& cancelled = {},
                             TCoverageReading reading = {});
