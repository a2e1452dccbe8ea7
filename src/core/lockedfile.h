#pragma once

#include "bytebuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>

// How other openers may share a file while we hold it.
enum class TShare {
    Readers,  // others may read; nobody may write
    None,     // nobody else may open it
};

// A file opened for reading, closed by its destructor. Linux has no share
// modes, so they are emulated with advisory flock() locks: every copy of
// spooltab takes them, so two running copies obey the same rules.
class TLockedFile {
public:
    // Throws EFOpenError ("Cannot open file "%s". %s") when the file cannot be
    // opened or another holder's lock conflicts with `share`.
    TLockedFile(const std::string& path, TShare share);
    ~TLockedFile();
    TLockedFile(const TLockedFile&) = delete;
    TLockedFile& operator=(const TLockedFile&) = delete;

    const std::string& Path() const { return m_path; }
    std::uint64_t Size() const;
    // Reads up to `count` bytes, fewer only at the end of the file.
    std::size_t Read(void* into, std::size_t count);
    int Descriptor() const { return m_fd; }
    // Gives up the lock and keeps the file open.
    void Unlock();

private:
    std::string m_path;
    int m_fd = -1;
};

// The whole file in one buffer, read with the file shared with readers only.
TByteBuffer ReadWholeFile(const std::string& path);
