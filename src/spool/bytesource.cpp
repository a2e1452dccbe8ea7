/*
 * Serves a document's bytes from an open file or from memory, and tells whether the file behind
 * them is still the one first seen. The constructor takes the file's identity and size from the
 * descriptor; reads are cut to that size, and later checks set a fresh identity against the stored
 * one. A mutex guards the stored identity, because a rename can replace it while other threads
 * compare against it; the size is set once and read without the lock.
 */
#include "bytesource.h"

#include "lockedfile.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

ESpoolChanged::ESpoolChanged(const std::string& path)
    : EError("Il file \"" + path + "\" è cambiato da quando è stato aperto: le pagine non sono più quelle lette")
{
}

namespace {

TFileIdentity IdentityOf(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_size),        static_cast<std::uint64_t>(st.st_dev),
            static_cast<std::uint64_t>(st.st_ino),         static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ctim.tv_sec),
            static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

// Asks the descriptor, not the path, so it still describes the open file after its name was moved
// or removed. On failure `id` and `links` stay untouched.
bool IdentityOf(int fd, TFileIdentity& id, unsigned long* links = nullptr)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    id = IdentityOf(st);
    if (links)
        *links = static_cast<unsigned long>(st.st_nlink);
    return true;
}

} // namespace

TFileByteSource::TFileByteSource(std::unique_ptr<TLockedFile> file) : m_file(std::move(file))
{
    if (!IdentityOf(m_file->Descriptor(), m_opened))
        throw EFOpenError(m_file->Path(), errno);
    m_size = m_opened.size;
}

TFileByteSource::~TFileByteSource() = default;

const std::string& TFileByteSource::Path() const { return m_file->Path(); }

std::size_t TFileByteSource::ReadAt(std::uint64_t offset, void* into, std::size_t count) const
{
    // Nothing past the size seen at the open is ever read: a file that grew
    // shows what it held then.
    const std::uint64_t size = Size();
    if (offset >= size)
        return 0;
    // Comparing with what is left cannot overflow as `offset + count` could: size 100, offset 90
    // and count 20 give 10.
    if (count > size - offset)
        count = static_cast<std::size_t>(size - offset);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_file->Descriptor(), static_cast<char*>(into) + done, count - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ESpoolChanged(Path());
        }
        // The file now ends before the size it had at the open; the caller gets the short count.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool TFileByteSource::SameAsOpened(const TFileIdentity& now, unsigned long links) const
{
    const std::lock_guard lock(m_mutex);
    if (now == m_opened)
        return true;
    // Removing a name sets the change time, so with no names left both its parts are taken as
    // equal and only the rest must match.
    TFileIdentity unlinked = now;
    unlinked.ctimeSec = m_opened.ctimeSec;
    unlinked.ctimeNsec = m_opened.ctimeNsec;
    return links == 0 && unlinked == m_opened;
}

void TFileByteSource::CheckUnchanged() const
{
    TFileIdentity now;
    unsigned long links = 1;
    if (!IdentityOf(m_file->Descriptor(), now, &links) || !SameAsOpened(now, links))
        throw ESpoolChanged(Path());
}

std::optional<TFileIdentity> TFileByteSource::Identity() const
{
    const std::lock_guard lock(m_mutex);
    return m_opened;
}

TFileState TFileByteSource::StateAt(const std::string& path) const
{
    // Copied out so that the lock is not held during the stat call.
    TFileIdentity opened;
    {
        const std::lock_guard lock(m_mutex);
        opened = m_opened;
    }
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return TFileState::Gone;
    const TFileIdentity underName = IdentityOf(named);
    if (underName.device != opened.device || underName.inode != opened.inode)
        return TFileState::Replaced;
    if (underName == opened)
        return TFileState::Unchanged;
    return underName.size > opened.size ? TFileState::Grown : TFileState::Changed;
}

void TFileByteSource::Renamed()
{
    TFileIdentity now;
    if (!IdentityOf(m_file->Descriptor(), now))
        return;
    const std::lock_guard lock(m_mutex);
    // Only the change time is taken over. If anything else differs, say the size, the old identity
    // stays and CheckUnchanged goes on throwing.
    TFileIdentity renamed = m_opened;
    renamed.ctimeSec = now.ctimeSec;
    renamed.ctimeNsec = now.ctimeNsec;
    if (renamed == now)
        m_opened = renamed;
}

void TFileByteSource::Unlock() { m_file->Unlock(); }

std::size_t TMemoryByteSource::ReadAt(std::uint64_t offset, void* into, std::size_t count) const
{
    if (offset >= m_bytes.size())
        return 0;
    count = std::min<std::size_t>(count, m_bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(into, m_bytes.data() + offset, count);
    return count;
}

std::optional<TFileIdentity> IdentityOfPath(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return IdentityOf(st);
}
