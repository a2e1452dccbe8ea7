#include "lockedfile.h"

#include "errors.h"

#include <cerrno>
#include <climits>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TFd {
public:
    explicit TFd(int fd = -1) : m_fd(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return m_fd; }
    int Take() { int fd = m_fd; m_fd = -1; return fd; }
    void Close() { if (m_fd >= 0) ::close(m_fd); m_fd = -1; }

private:
    int m_fd;
};

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), 1u << 30));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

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

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    TFd tmp(::mkstemp(name.data()));
    if (tmp.Get() < 0)
        throw EFCreateError(path, errno);
    const std::string tmpName(name.data());
    struct Unlinker {
        const std::string& name;
        bool armed = true;
        ~Unlinker() { if (armed) ::unlink(name.c_str()); }
    } unlinker{tmpName};

    // Keep the permissions of the file being replaced; a new one gets the
    // ordinary permissions that the user's umask leaves.
    struct stat st {};
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(tmp.Get(), mode);

    if (!WriteAll(tmp.Get(), bytes) || ::fsync(tmp.Get()) != 0)
        throw EFCreateError(path, errno);

    // Writing takes the file exclusively: a reader holding it shared makes
    // the save fail rather than change the file under its feet.
    TFd old(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (old.Get() >= 0 && ::flock(old.Get(), LOCK_EX | LOCK_NB) != 0)
        throw EFCreateError(path, errno);
    if (::rename(tmpName.c_str(), path.c_str()) != 0)
        throw EFCreateError(path, errno);
    unlinker.armed = false;
    TFd dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        ::fsync(dir.Get());
}
