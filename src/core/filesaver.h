#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

// One save of a file, done so that it never loses a byte:
// - through symbolic links that are the operator's or root's (ownlinks.h):
//   the file they lead to is replaced in its own folder, and the links stay
//   links; a link of another user is refused (EForeignLink);
// - never over a file without write permission;
// - atomically: a temporary file beside the target is written, flushed and
//   renamed over it, so a failure leaves the old file whole;
// - under an exclusive lock that every saver takes from construction to
//   destruction, so a saver can read the file, decide and write without
//   another save coming in between;
// - temporary files of earlier saves that died are removed.
// Every failure is an EFCreateError ("Cannot create file "%s". %s") naming
// the path as given.
class TFileSaver {
public:
    // Another saver holds the lock only while it reads, merges and writes.
    static constexpr std::chrono::milliseconds kLockWait{5000};

    // Resolves the links, refuses a file that may not be written and waits
    // for the lock `wait` at most.
    explicit TFileSaver(const std::string& path, std::chrono::milliseconds wait = kLockWait);
    ~TFileSaver();
    TFileSaver(const TFileSaver&) = delete;
    TFileSaver& operator=(const TFileSaver&) = delete;

    // The file that is replaced: the path itself, or where its links lead.
    const std::string& Target() const { return m_target; }
    // Replaces the target with `bytes`.
    void Write(std::string_view bytes);

    // The new file's bytes, handed over a piece at a time.
    using TPut = std::function<void(std::string_view bytes)>;
    using TProduce = std::function<void(const TPut& put)>;
    // Asked once the new file is written, right before it replaces the
    // target, with the target open for reading (-1 when there is none):
    // false leaves the target as it is.
    using TBeforeRename = std::function<bool(int targetFd)>;
    // Told right after the new file has replaced the target, with the
    // replaced file still open as `replacedFd` (-1 when there was none).
    using TAfterRename = std::function<void(int replacedFd)>;
    // Replaces the target with what `produce` puts, unless `beforeRename`
    // (when given) answers false: then nothing changes and the answer is
    // false. The bytes are written as they come, never gathered whole.
    bool Write(const TProduce& produce, const TBeforeRename& beforeRename, const TAfterRename& afterRename = {});

    // How the temporary files of a save of `target` are named: its name,
    // this infix and six letters or digits.
    static constexpr std::string_view kTemporaryInfix = ".spooltab-";

private:
    void Lock(std::chrono::milliseconds wait);
    void RemoveStaleTemporaries() const;

    std::string m_path;
    std::string m_target;
    std::string m_lockPath;
    int m_lockFd = -1;
};

// One whole save of `bytes` to `path`, as TFileSaver does it.
void WriteFileAtomically(const std::string& path, std::string_view bytes);
