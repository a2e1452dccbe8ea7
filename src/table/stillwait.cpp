/*
 * Waits until a table file has stopped changing and returns it open, or throws once the limit is
 * over; a missing file is returned at once. Each round opens the file afresh and checks that
 * nobody else has it open for writing and that its identity has kept still long enough. The age of
 * a file time comes from the wall clock, the waiting from the steady clock, which a clock change
 * does not move.
 */
#include "stillwait.h"

#include "errors.h"

#include <cerrno>
#include <ctime>
#include <optional>
#include <thread>

namespace {

std::chrono::nanoseconds Since(const timespec& when)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The nanosecond part may be negative and the sum still holds: from 9 s 900 ns to 10 s 100 ns
    // is 1 s minus 800 ns.
    return std::chrono::seconds(now.tv_sec - when.tv_sec) + std::chrono::nanoseconds(now.tv_nsec - when.tv_nsec);
}

std::string StillWritingMessage(const std::string& shownPath, std::chrono::milliseconds limit)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    return "Un altro programma sta ancora scrivendo il file \"" + shownPath + "\" dopo " + std::to_string(seconds) +
           (seconds == 1 ? " secondo" : " secondi") +
           " di attesa: la tabella non è stata salvata. Riprovare quando avrà finito.";
}

} // namespace

bool HadKeptStill(const TTableIdentity& identity, std::chrono::milliseconds still)
{
    return !identity.exists || Since(identity.Newest()) >= still;
}

TTableFile OpenStillTable(const std::string& target, const std::string& shownPath, const TStillTiming& timing,
                          const std::function<void()>& waiting, const TSeenTable& seen)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timing.limit;
    TTableIdentity last = seen.identity;
    // Time since the caller's own reading counts, so an unchanged file need not wait again from
    // zero.
    auto sameSince = seen.identity.exists ? seen.at : Clock::now();
    bool told = false;
    for (bool first = true;; first = false) {
        bool busy = false;
        std::optional<TTableFile> file;
        try {
            file.emplace(target, shownPath);
        } catch (const EFOpenError& e) {
            // Held exclusively by another copy of the program, which is
            // replacing it this very moment.
            if (e.OsError() != EWOULDBLOCK)
                throw;
            busy = true;
        }
        if (file && !file->Exists())
            return std::move(*file);
        if (file) {
            busy = OpenForWritingElsewhere(file->Descriptor(), false);
            const TTableIdentity& identity = file->Identity();
            if ((first && !seen.identity.exists) || !(identity == last)) {
                last = identity;
                sameSince = Clock::now();
            }
            // The second test serves a file dated in the future, whose age is negative: it is
            // enough that it stayed the same during the wait.
            const bool still = HadKeptStill(identity, timing.still) || Clock::now() - sameSince >= timing.still;
            if (!busy && still)
                return std::move(*file);
        }
        // Checked after the attempt, so even a limit of zero gets one try.
        if (Clock::now() >= deadline)
            throw EError(StillWritingMessage(shownPath, timing.limit));
        if (!told && waiting)
            waiting();
        told = true;
        std::this_thread::sleep_for(timing.poll);
    }
}
