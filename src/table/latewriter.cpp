/*
 * Detects that another program was opening a file for writing as a rename replaced it, by a read
 * lease present before the rename and no longer intact after. The replaced file then stays open
 * here, is polled until quiet and is read whole. Leased comes first, then Renamed, and Written
 * only once Caught is true.
 */
#include "latewriter.h"

#include "errors.h"
#include "tablefile.h"
#include "tableidentity.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void TLateWriter::Leased(int fd) { m_leased = fd >= 0 && ::fcntl(fd, F_GETLEASE) == F_RDLCK; }

void TLateWriter::Renamed(int fd)
{
    // A lease being broken reads as the type it is going to: none.
    if (!m_leased || fd < 0 || ::fcntl(fd, F_GETLEASE) == F_RDLCK)
        return;
    // The duplicate shares the open file description and thus its lease, which closing `fd` alone
    // would no longer release: hence the explicit unlock.
    m_replaced = TFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (m_replaced.Get() >= 0)
        ::fcntl(m_replaced.Get(), F_SETLEASE, F_UNLCK);
}

std::string TLateWriter::Written(const std::string& shownPath, const TStillTiming& timing) const
{
    using Clock = std::chrono::steady_clock;
    const int fd = m_replaced.Get();
    const auto deadline = Clock::now() + timing.limit;
    TTableIdentity last = TTableIdentity::Of(fd);
    auto sameSince = Clock::now();
    for (;;) {
        // Asked before the identity is read, so the last writes of a program that has just closed
        // the file show in `now`.
        const bool busy = OpenForWritingElsewhere(fd, false);
        const TTableIdentity now = TTableIdentity::Of(fd);
        if (!(now == last)) {
            last = now;
            sameSince = Clock::now();
        }
        // With still at 100 ms, a change seen at 60 ms puts the earliest end at 160 ms.
        if (!busy && Clock::now() - sameSince >= timing.still)
            break;
        if (Clock::now() >= deadline)
            throw EError("Un altro programma sta ancora scrivendo il file \"" + shownPath +
                         "\" che il salvataggio ha sostituito: la tabella salvata non contiene le sue modifiche.");
        std::this_thread::sleep_for(timing.poll);
    }
    std::string bytes;
    char piece[65536];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(fd, piece, sizeof piece, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EFOpenError(shownPath, errno);
        if (got == 0)
            return bytes;
        bytes.append(piece, static_cast<std::size_t>(got));
        offset += got;
    }
}
