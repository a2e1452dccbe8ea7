#include "lockedfile.h"

#include "errors.h"
#include "unixfd.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TLockedFile::TLockedFile(const std::string& path, TShare share) : m_path(path)
{
    // Non-blocking so that a named pipe put in place of a file cannot hang
    // the open; only ordinary files are read.
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0)
        throw EFOpenError(path, errno);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        throw EFOpenError(path, errno);
    if (S_ISDIR(st.st_mode))
        throw EFOpenError(path, EISDIR);
    if (!S_ISREG(st.st_mode))
        throw EFOpenError(path, "Not a regular file");
    // Advisory lock in place of a share mode: shared while readers may come
    // in beside us, exclusive while nobody else may hold the file at all.
    const int op = (share == TShare::None ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (::flock(fd.Get(), op) != 0)
        throw EFOpenError(path, errno);
    m_fd = fd.Take();
}

TLockedFile::~TLockedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void TLockedFile::Unlock()
{
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_UN);
}

std::uint64_t TLockedFile::Size() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || st.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

std::size_t TLockedFile::Read(void* into, std::size_t count)
{
    std::size_t done = 0;
    char* p = static_cast<char*>(into);
    while (done < count) {
        const ssize_t n = ::read(m_fd, p + done, std::min<std::size_t>(count - done, 1u << 30));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EError("Read error in \"" + m_path + "\". " + OsErrorText(errno));
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

TByteBuffer ReadWholeFile(const std::string& path)
{
    TLockedFile file(path, TShare::Readers);
    TByteBuffer buffer;
    buffer.Resize(file.Size());
    buffer.Resize(file.Read(buffer.Data(), buffer.Size()));
    return buffer;
}
