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

struct TIdentity {
    std::uint64_t size, device, inode;
    std::int64_t sec, nsec;
};

bool IdentityOf(int fd, TIdentity& id)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    id = {static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_dev),
          static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_mtim.tv_sec),
          static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
    return true;
}

} // namespace

TFileByteSource::TFileByteSource(std::unique_ptr<TLockedFile> file) : m_file(std::move(file))
{
    TIdentity id{};
    if (!IdentityOf(m_file->Descriptor(), id))
        throw EFOpenError(m_file->Path(), errno);
    m_size = id.size;
    m_device = id.device;
    m_inode = id.inode;
    m_mtimeSec = id.sec;
    m_mtimeNsec = id.nsec;
}

TFileByteSource::~TFileByteSource() = default;

const std::string& TFileByteSource::Path() const { return m_file->Path(); }

std::size_t TFileByteSource::ReadAt(std::uint64_t offset, void* into, std::size_t count) const
{
    // Nothing past the size seen at the open is ever read: a file that grew
    // shows what it held then.
    if (offset >= m_size)
        return 0;
    if (count > m_size - offset)
        count = static_cast<std::size_t>(m_size - offset);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_file->Descriptor(), static_cast<char*>(into) + done, count - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ESpoolChanged(Path());
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void TFileByteSource::CheckUnchanged() const
{
    TIdentity id{};
    if (!IdentityOf(m_file->Descriptor(), id) || id.size != m_size || id.device != m_device ||
        id.inode != m_inode || id.sec != m_mtimeSec || id.nsec != m_mtimeNsec)
        throw ESpoolChanged(Path());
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
