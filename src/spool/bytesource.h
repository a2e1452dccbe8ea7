#pragma once

#include "errors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TLockedFile;

// A page, or the index, no longer matches the file: another program
// truncated, grew or rewrote it since it was opened. The message names the
// file and says so in Italian.
class ESpoolChanged : public EError {
public:
    explicit ESpoolChanged(const std::string& path);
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
    // Lets other copies of spooltab open the file again.
    virtual void Unlock() {}
};

// A file kept open for as long as the document lives, so that a file
// replaced by a rename keeps showing the bytes that were read. Its identity
// (device, inode, size, modification time) is taken at the open and
// compared before bytes are used.
class TFileByteSource : public TByteSource {
public:
    explicit TFileByteSource(std::unique_ptr<TLockedFile> file);
    ~TFileByteSource() override;
    const std::string& Path() const override;
    std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) const override;
    void CheckUnchanged() const override;
    void Unlock() override;
    std::uint64_t Size() const { return m_size; }

private:
    std::unique_ptr<TLockedFile> m_file;
    std::uint64_t m_size = 0;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    std::int64_t m_mtimeSec = 0;
    std::int64_t m_mtimeNsec = 0;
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
