#pragma once

#include "coveragecount.h"
#include "spoolcoverage.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The coverage of spools already counted, in a folder (by default the
// user's cache folder): one record file per spool, named after the spool's
// device and inode and holding its whole identity, and one pack per folder
// of spools (named after the folder's device and inode) that holds the
// records of its spools together, read in one go and written whole when
// something in it changed. A record is a hint, never the
// truth: one that is missing, damaged, cut short, of another version or of
// another identity is not found, and the next Store replaces it. Records
// are written whole under a temporary name and renamed into place, so a
// process killed meanwhile, or two writing at once, leave either a whole
// record or none. A failing write is ignored (the spool is counted again
// next time). Any thread, any number of processes.
//
// Each reading (TCoverageReading: the page rule and the control sequences)
// has records and packs of its own, named after it, and its record says so
// too: a coverage is only ever found for the reading it was counted under.
// The default reading's files are named as they always were. All readings
// share the one cap.
class TCoverageCache {
public:
    // The records in `folder`, created when first written; "" keeps nothing.
    explicit TCoverageCache(std::string folder, std::uint64_t capBytes = kDefaultCap);

    // spooltab's cache folder (QStandardPaths::CacheLocation, ~/.cache/spooltab) + /coverage.
    static std::string DefaultFolder();
    static constexpr std::uint64_t kDefaultCap = 64ull << 20;

    const std::string& Folder() const { return m_folder; }
    // The coverage remembered for the file with `identity` under `reading`, if any.
    std::optional<TSpoolCoverage> Find(const TFileIdentity& identity, TCoverageReading reading = {}) const;
    // Remembers `coverage` (a readable one, counted under `reading`) under its identity.
    void Store(const TSpoolCoverage& coverage, TCoverageReading reading = {}) const;

    // The coverage remembered for the spool at `path`, whose identity (of a
    // stat taken now) is `identity`: from its folder's pack (read the first
    // time it is asked for), else from its own record; null when none.
    TCoverageRef Find(const std::string& path, const TFileIdentity& identity, TCoverageReading reading = {}) const;
    // Reads the pack of the spools of `folder` now (Find would read it at
    // the first of them): a caller may read it while it lists the folder.
    void Preload(const std::string& folder, TCoverageReading reading = {}) const;
    // Remembers `coverage` (a readable one, counted under `reading`) of the
    // spool at `path`: its record now, its folder's pack at the next Flush.
    void Store(const std::string& path, const TCoverageRef& coverage, TCoverageReading reading = {}) const;
    // Writes the pack of each folder for which something new was found or
    // stored, merged with what other processes wrote to it meanwhile (under
    // a lock; a pack that cannot be locked or written is left as it is),
    // then Trims.
    void Flush() const;

    // Removes the records used least recently (a day at a time; spools' own
    // records before packs) until the folder holds at most three quarters
    // of the cap, when it holds more than the cap; once a record or a pack
    // was stored since the last Trim.
    void Trim() const;

private:
    struct TPack;
    std::string RecordPath(const TFileIdentity& identity, TCoverageReading reading) const;
    std::string PackPath(const TPack& pack) const;
    std::shared_ptr<TPack> PackOf(const std::string& folder, TCoverageReading reading) const;
    void WritePack(TPack& pack) const;
    static void Index(TPack& pack);

    std::string m_folder;
    std::uint64_t m_cap;
    mutable std::atomic<bool> m_stored{false};
    mutable std::mutex m_mutex;
    // By the spools' folder and the reading.
    mutable std::map<std::pair<std::string, std::string>, std::shared_ptr<TPack>> m_packs;
};

// A record's bytes, of a coverage counted under `reading`, and back;
// Decode refuses (none) whatever Encode did not write for that reading,
// checksum and version included. A coverage whose counts inside sequences
// exceed its counts has no record (Decode refuses what Encode writes).
std::string EncodeCoverage(const TSpoolCoverage& coverage, TCoverageReading reading = {});
std::optional<TSpoolCoverage> DecodeCoverage(std::string_view bytes, TCoverageReading reading = {});
// The record read in place: `record` lies in the bytes that `bytes` keeps
// alive; null when it is not a whole record of `reading` (checked as Decode does).
TCoverageRef CoverageInPlace(const std::shared_ptr<const void>& bytes, std::string_view record,
                             TCoverageReading reading = {});
// The part of a record's or a pack's file name that names its reading:
// empty for the default one, "-start-pcl" and the like for the others.
std::string ReadingSuffix(TCoverageReading reading);

// A pack's bytes and back: the folder's device and inode, and each spool's
// name with its record, in name order. Reading checks the pack's own frame
// only and refuses (false) a pack of another version or folder; a record
// inside is checked when it is used (CoverageInPlace). Entries past a
// damaged frame are not read.
struct TPackEntry {
    std::string_view name;
    std::string_view record;
};
std::string EncodePack(std::uint64_t device, std::uint64_t inode, const std::vector<TPackEntry>& entries);
bool DecodePack(std::string_view bytes, std::uint64_t device, std::uint64_t inode, std::vector<TPackEntry>& entries);
