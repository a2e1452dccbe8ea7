#include "filesaver.h"

#include "errors.h"
#include "filepaths.h"
#include "ownlinks.h"
#include "unixfd.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto kLockPoll = std::chrono::milliseconds(20);
constexpr std::size_t kWritePiece = 1 << 20;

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

bool IsTemporaryName(std::string_view entry, std::string_view prefix)
{
    if (entry.size() != prefix.size() + 6 || !entry.starts_with(prefix))
        return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

bool Before(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The new file takes the old one's permissions and, where the system lets
// us, its owner and group; a new file gets what the user's umask leaves.
void CopyOwnerAndMode(int fd, const std::string& target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        return;
    }
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Not ours to give away: the file becomes the saver's.
    }
    ::fchmod(fd, st.st_mode & 07777);
}

// The file a save of `path` replaces: where the operator's own links lead.
std::string SaveTarget(const std::string& path)
{
    const TFollowedPath followed = FollowOwnLinks(path);
    if (followed.error)
        throw EFCreateError(path, followed.error);
    return followed.target;
}

} // namespace

TFileSaver::TFileSaver(const std::string& path, std::chrono::milliseconds wait)
    : m_path(path), m_target(SaveTarget(path)), m_lockPath(m_target + ".spooltab-lock")
{
    struct stat st {};
    if (::stat(m_target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw EFCreateError(m_path, EISDIR);
        if (!S_ISREG(st.st_mode))
            throw EFCreateError(m_path, "Not a regular file");
        // A file that nobody may write is read-only on purpose, for root too.
        if ((st.st_mode & 0222) == 0 || ::access(m_target.c_str(), W_OK) != 0)
            throw EFCreateError(m_path, EACCES);
    }
    Lock(wait);
}

TFileSaver::~TFileSaver()
{
    if (m_lockFd < 0)
        return;
    // Removed while still held: a saver that opened this lock file and now
    // waits for it finds it gone once it gets it, and starts again.
    ::unlink(m_lockPath.c_str());
    ::close(m_lockFd);
}

// The lock is a file of its own beside the target: a save's rename replaces
// the target, so a lock on the target would not exclude a saver that opens
// the new file while the old one is still locked.
void TFileSaver::Lock(std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        int opened = ::open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (opened < 0 && errno == EACCES) // a lock file of another user
            opened = ::open(m_lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (opened < 0)
            throw EFCreateError(m_path, errno);
        TFd fd(opened);
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
                throw EFCreateError(m_path, errno);
            std::this_thread::sleep_for(kLockPoll);
            continue;
        }
        // The holder before us may have removed the file we locked.
        struct stat held {}, named {};
        if (::fstat(fd.Get(), &held) == 0 && ::stat(m_lockPath.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_lockFd = fd.Take();
            return;
        }
    }
}

void TFileSaver::RemoveStaleTemporaries() const
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::string folder = FolderOf(m_target);
    const std::string prefix = NameOf(m_target) + std::string(kTemporaryInfix);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    // Every saver writes its temporary file while it holds the lock, which
    // is ours now: one of our naming that is older than this save was left
    // by a save that died.
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!IsTemporaryName(entry->d_name, prefix))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            Before(st.st_mtim, now))
            ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
    }
}

void TFileSaver::Write(std::string_view bytes)
{
    Write([bytes](const TPut& put) { put(bytes); }, {});
}

bool TFileSaver::Write(const TProduce& produce, const TBeforeRename& beforeRename, const TAfterRename& afterRename)
{
    RemoveStaleTemporaries();

    std::string pattern = m_target + std::string(kTemporaryInfix) + "XXXXXX";
    TFd tmp(::mkstemp(pattern.data()));
    if (tmp.Get() < 0)
        throw EFCreateError(m_path, errno);
    struct Unlinker {
        const std::string& name;
        bool armed = true;
        ~Unlinker()
        {
            if (armed)
                ::unlink(name.c_str());
        }
    } unlinker{pattern};

    CopyOwnerAndMode(tmp.Get(), m_target);
    {
        // Pieces are gathered into writes of kWritePiece bytes or more.
        std::string pending;
        auto flush = [&](std::string_view bytes) {
            if (!WriteAll(tmp.Get(), bytes))
                throw EFCreateError(m_path, errno);
        };
        produce([&](std::string_view bytes) {
            if (pending.size() + bytes.size() < kWritePiece) {
                pending.append(bytes);
                return;
            }
            flush(pending);
            pending.clear();
            if (bytes.size() >= kWritePiece)
                flush(bytes);
            else
                pending.append(bytes);
        });
        flush(pending);
    }
    if (::fsync(tmp.Get()) != 0)
        throw EFCreateError(m_path, errno);

    // Writing takes the file exclusively: a reader holding it shared makes
    // the save fail rather than change the file under its feet.
    TFd old(::open(m_target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (old.Get() >= 0 && ::flock(old.Get(), LOCK_EX | LOCK_NB) != 0)
        throw EFCreateError(m_path, errno);
    if (beforeRename && !beforeRename(old.Get()))
        return false;
    if (::rename(pattern.c_str(), m_target.c_str()) != 0)
        throw EFCreateError(m_path, errno);
    unlinker.armed = false;
    if (afterRename)
        afterRename(old.Get());
    TFd dir(::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        ::fsync(dir.Get());
    return true;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) { TFileSaver(path).Write(bytes); }
