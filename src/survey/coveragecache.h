#pragma once

#include "spoolcoverage.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The coverage of spools already counted, one file per spool in a folder
// (by default the user's cache folder), named after the spool's device and
// inode and holding its whole identity. A record is a hint, never the
// truth: one that is missing, damaged, cut short, of another version or of
// another identity is not found, and the next Store replaces it. Records
// are written whole under a temporary name and renamed into place, so a
// process killed meanwhile, or two writing at once, leave either a whole
// record or none. A failing write is ignored (the spool is counted again
// next time). Any thread, any number of processes.
class TCoverageCache {
public:
    // The records in `folder`, created when first written; "" keeps nothing.
    explicit TCoverageCache(std::string folder, std::uint64_t capBytes = kDefaultCap);

    // spooltab's cache folder (QStandardPaths::CacheLocation, ~/.cache/spooltab) + /coverage.
    static std::string DefaultFolder();
    static constexpr std::uint64_t kDefaultCap = 64ull << 20;

    const std::string& Folder() const { return m_folder; }
    // The coverage remembered for the file with `identity`, if any.
    std::optional<TSpoolCoverage> Find(const TFileIdentity& identity) const;
    // Remembers `coverage` (a readable one) under its identity.
    void Store(const TSpoolCoverage& coverage) const;
    // Removes the records used least recently (a day at a time) until the
    // folder holds at most three quarters of the cap, when it holds more
    // than the cap; once a record was stored since the last Trim.
    void Trim() const;

private:
    std::string RecordPath(const TFileIdentity& identity) const;

    std::string m_folder;
    std::uint64_t m_cap;
    mutable std::atomic<bool> m_stored{false};
};

// A record's bytes and back; Decode refuses (none) whatever Encode did not
// write, checksum and version included.
std::string EncodeCoverage(const TSpoolCoverage& coverage);
std::optional<TSpoolCoverage> DecodeCoverage(std::string_view bytes);
