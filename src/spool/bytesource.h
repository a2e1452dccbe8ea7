#pragma once

#include "errors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class TLockedFile;

// A page, or the index, no longer matches the file: another program
// truncated, grew or rewrote it since it was opened. The message names the
// file and says so in Italian.
class ESpoolChanged : public EError {
public:
    explicit ESpoolChanged(const std::string& path);
};

// What a file is taken to be: the same file with the same bytes while
// these stay the same. The change time is in it because a program may put
// the modification time back after rewriting bytes in place, and nobody
// can set the change time back.
struct TFileIdentity {
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t mtimeSec = 0;
    std::int64_t mtimeNsec = 0;
    std::int64_t ctimeSec = 0;
    std::int64_t ctimeNsec = 0;
    bool operator==(const TFileIdentity&) const = default;
};

// The identity of the file at `path` (links followed); none when there is
// no regular file there.
std::optional<TFileIdentity> IdentityOfPath(const std::string& path);

// How the file at a document's path stands against the one it opened.
enum class TFileState {
    Unchanged,
    Grown,    // the same file, longer: bytes were added, perhaps only at its end
    Changed,  // the same file, shorter or rewritten
    Replaced, // another file under the same name (a rename over it, the usual atomic save)
    Gone,     // no file under the name
};

// Where a spool document's bytes come from. Reads may run on any thread at
// once: they take an offset and keep no position.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual const std::string& Path() const = 0;
    // Reads up to `count` bytes at `offset`; fewer only where the bytes end.
    virtual std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) const = 0;
    // Throws ESpoolChanged when the bytes are no longer those first seen.
    virtual void CheckUnchanged() const = 0;
    // The file under `path` (the name the file is shown by now), against the
    // one read. Any thread.
    virtual TFileState StateAt(const std::string& path) const
    {
        (void)path;
        return TFileState::Unchanged;
    }
    // The file was renamed, and nothing else: the change time that the
    // rename set is no change of its bytes.
    virtual void Renamed() {}
    // Lets other copies of spooltab open the file again.
    virtual void Unlock() {}
    // The identity of the file as it was opened; none for bytes in memory.
    virtual std::optional<TFileIdentity> Identity() const { return std::nullopt; }
};

// A file kept open for as long as the document lives, so that a file
// replaced by a rename keeps showing the bytes that were read. Its identity
// is taken at the open and compared before bytes are used.
class TFileByteSource : public TByteSource {
public:
    explicit TFileByteSource(std::unique_ptr<TLockedFile> file);
    ~TFileByteSource() override;
    const std::string& Path() const override;
    std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) const override;
    void CheckUnchanged() const override;
    TFileState StateAt(const std::string& path) const override;
    void Renamed() override;
    void Unlock() override;
    std::optional<TFileIdentity> Identity() const override;
    // Never changes: a rename changes the change time only.
    std::uint64_t Size() const { return m_size; }

private:
    // Whether `now` is the file as opened: the same, or changed in nothing
    // but the change time by losing its last name (renamed over or removed,
    // it is out of reach of any name).
    bool SameAsOpened(const TFileIdentity& now, unsigned long links) const;

    std::unique_ptr<TLockedFile> m_file;
    // Written by Renamed, on the owner's thread, while the worker may read it.
    mutable std::mutex m_mutex;
    TFileIdentity m_opened;
    std::uint64_t m_size = 0;
};

// Bytes held in memory: the text of a line list handed to the grid.
class TMemoryByteSource : public TByteSource {
public:
    explicit TMemoryByteSource(std::string bytes) : m_bytes(std::move(bytes)) {}
    const std::string& Path() const override { return m_path; }
    std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) const override;
    void CheckUnchanged() const override {}

private:
    std::string m_bytes;
    std::string m_path;
};
