#pragma once

#include "tablefile.h"

#include <chrono>
#include <functional>
#include <string>

// How long a table must have kept still before it is merged, and how long
// to wait for that at most.
struct TStillTiming {
    // Size and times unchanged for this long, and nobody holding the file
    // open for writing: whoever wrote it has finished. Writers that pause
    // longer with the file closed are caught by what "Salva" asks before it
    // deletes entries.
    std::chrono::milliseconds still{100};
    std::chrono::milliseconds limit{10000};
    std::chrono::milliseconds poll{20};
};

// A version of the table seen earlier, and when.
struct TSeenTable {
    TTableIdentity identity;
    std::chrono::steady_clock::time_point at{};
};

// The table at `target` opened once another program has stopped writing
// it: no other process has it open for writing (where the system can tell)
// and its size and times have stayed as they are for timing.still, by the
// file's own times or, should its clock be off, by watching; a file that is
// still the version `seen` has been watched since then. A table that is not
// there is still. `waiting` is told once when the table is not still at
// first. Past timing.limit, throws EError saying that another program is
// still writing `shownPath`; EFOpenError when it cannot be opened.
TTableFile OpenStillTable(const std::string& target, const std::string& shownPath, const TStillTiming& timing,
                          const std::function<void()>& waiting, const TSeenTable& seen = {});

// Whether a table opened at `identity` had kept still for `still` by then,
// by its own times: a change after that gets times of its own, so the same
// identity later means the same content.
bool HadKeptStill(const TTableIdentity& identity, std::chrono::milliseconds still);
