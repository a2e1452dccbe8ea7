#pragma once

#include "stillwait.h"
#include "unixfd.h"

#include <string>

// A program that opens the table for writing at the very moment a save
// replaces it. While the save checks the old file and renames the new one
// over it, it holds a read lease on the old file, so such a program's open
// waits; but its path was resolved before the wait, so once the lease is
// given back it writes into the replaced file, and what it writes would be
// lost. The save asks this, right after the rename, whether that happened,
// keeps the replaced file open and reads back what the program wrote.
class TLateWriter {
public:
    // Right before the rename, once the old file is open as `fd` and found
    // as read: whether a lease holds writers back now.
    void Leased(int fd);
    // Right after the rename, the replaced file still open as `fd`: when a
    // writer was held back, keeps the file and gives the lease back, so the
    // writer goes on.
    void Renamed(int fd);
    // Whether a writer was held back at the rename.
    [[nodiscard]] bool Caught() const { return m_replaced.Get() >= 0; }
    // What the writer left in the replaced file, once it has finished
    // (nobody has it open for writing and it kept still for timing.still).
    // Throws EError when it keeps writing past timing.limit.
    [[nodiscard]] std::string Written(const std::string& shownPath, const TStillTiming& timing) const;

private:
    bool m_leased = false;
    TFd m_replaced;
};
